// Painting the automatic-scroll pointers.
#include "windowed/scroll_pointers.h"

#include <QPainter>
#include <QPainterPath>
#include <QTransform>

namespace tsl {
namespace {

// An arrow head pointing up (toward -y) from near the centre.
QPainterPath ArrowUp()
{
    QPainterPath arrow;
    arrow.moveTo(0, -14);
    arrow.lineTo(6, -6);
    arrow.lineTo(-6, -6);
    arrow.closeSubpath();
    return arrow;
}

}  // namespace

QImage ScrollPointerImage(int index)
{
    QImage image(kScrollPointerSize, kScrollPointerSize, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    if (index < 0 || index >= kScrollPointerCount)
        return image;
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.translate(kScrollPointerSize / 2.0, kScrollPointerSize / 2.0);
    painter.setPen(QPen(Qt::white, 1.5));
    painter.setBrush(Qt::black);
    painter.drawEllipse(QPointF(0, 0), 3, 3);
    const QPainterPath arrow = ArrowUp();
    if (index == 0) {
        for (int quarter = 0; quarter < 4; ++quarter)
            painter.drawPath(QTransform().rotate(90.0 * quarter).map(arrow));
    } else {
        // Index 1 points up; each step turns a sixteenth clockwise.
        painter.drawPath(QTransform().rotate(22.5 * (index - 1)).map(arrow));
    }
    return image;
}

}  // namespace tsl
