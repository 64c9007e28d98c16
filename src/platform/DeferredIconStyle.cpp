#include "platform/DeferredIconStyle.h"

#include <QIconEngine>
#include <QPointer>
#include <QWidget>

namespace {

// An icon that asks `style` for the standard icon `which` when it is first
// needed, and from then on is that icon.
class IconOnFirstUse final : public QIconEngine {
public:
    // Only watched, never changed: QPointer takes no pointer to const.
    IconOnFirstUse(QStyle* style, QStyle::StandardPixmap which, const QWidget* widget)
        : style_(style), which_(which), widget_(const_cast<QWidget*>(widget)) {}

    void paint(QPainter* painter, const QRect& rect, QIcon::Mode mode, QIcon::State state) override {
        Icon().paint(painter, rect, Qt::AlignCenter, mode, state);
    }
    // QIcon asks an engine for pixels: `size` is in device pixels, `scale`
    // the ratio to the logical size. The icon made is asked the same way.
    QPixmap pixmap(const QSize& size, QIcon::Mode mode, QIcon::State state) override {
        return Icon().pixmap(size, 1.0, mode, state);
    }
    QPixmap scaledPixmap(const QSize& size, QIcon::Mode mode, QIcon::State state, qreal scale) override {
        return Icon().pixmap(size / scale, scale, mode, state);
    }
    QSize actualSize(const QSize& size, QIcon::Mode mode, QIcon::State state) override {
        return Icon().actualSize(size, mode, state);
    }
    QList<QSize> availableSizes(QIcon::Mode mode, QIcon::State state) override {
        return Icon().availableSizes(mode, state);
    }
    bool isNull() override { return Icon().isNull(); }
    QIconEngine* clone() const override { return new IconOnFirstUse(*this); }

private:
    const QIcon& Icon() {
        if (!made_) {
            made_ = true;
            // A style or widget gone by then is asked for no longer.
            if (style_) icon_ = style_->standardIcon(which_, nullptr, widget_);
        }
        return icon_;
    }

    QPointer<QStyle> style_;
    QStyle::StandardPixmap which_;
    QPointer<QWidget> widget_;
    bool made_ = false;
    QIcon icon_;
};

}  // namespace

QIcon DeferredIconStyle::standardIcon(StandardPixmap standardIcon, const QStyleOption* option,
                                      const QWidget* widget) const {
    // Only a request without options can be answered later the same way.
    if (standardIcon == SP_ToolBarHorizontalExtensionButton && !option)
        return QIcon(new IconOnFirstUse(baseStyle(), standardIcon, widget));
    return QProxyStyle::standardIcon(standardIcon, option, widget);
}
