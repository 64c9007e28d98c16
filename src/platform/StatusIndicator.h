#pragma once
// A status light: a filled circle of 17 x 17 pixels, red for a problem or a
// state not yet tested, green for good.
#include <QColor>
#include <QWidget>

inline const QColor clRed(255, 0, 0);
inline const QColor clLime(0, 255, 0);

class StatusIndicator : public QWidget {
    Q_OBJECT
public:
    explicit StatusIndicator(QWidget* parent = nullptr);

    QColor color() const { return color_; }
    void setColor(const QColor& color);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QColor color_ = clRed;
};
