/*
 * Paints the status light; setColor schedules a repaint only when the colour actually changes.
 */
#include "platform/StatusIndicator.h"

#include <QPainter>

StatusIndicator::StatusIndicator(QWidget* parent) : QWidget(parent) { setFixedSize(17, 17); }

void StatusIndicator::setColor(const QColor& color) {
    if (color == color_) return;
    color_ = color;
    update();
}

void StatusIndicator::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::black);
    painter.setBrush(color_);
    // The half-pixel inset keeps the antialiased outline inside the widget's 17 x 17 pixels.
    painter.drawEllipse(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5));
}
