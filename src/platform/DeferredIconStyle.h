#pragma once
// The application's style, but the icon of the menu bar's extension button
// (the arrow that shows only when the menus do not fit in the bar) is asked
// of the style only when it is first drawn or measured. Qt reads that icon
// from image files, and the first image read loads every image-format plugin
// and the icon theme: a few milliseconds before the main window's first
// paint, which creates its menu bar. The icon drawn is the style's own.
#include <QProxyStyle>

class DeferredIconStyle final : public QProxyStyle {
public:
    // Over the style Qt would choose (the desktop's, or the one asked for
    // with -style or QT_STYLE_OVERRIDE).
    DeferredIconStyle() = default;

    QIcon standardIcon(StandardPixmap standardIcon, const QStyleOption* option = nullptr,
                       const QWidget* widget = nullptr) const override;
};
