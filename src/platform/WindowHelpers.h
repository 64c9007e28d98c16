#pragma once
// Small helpers every window shares: the Tahoma font of the texts, naming a
// control after its member (tests find it by that name) and the place every
// window puts itself on the screen.
#include <QFont>
#include <QObject>
#include <QPoint>
#include <QString>
#include <QWidget>

// Tahoma at a height in pixels.
inline QFont Tahoma(int pixelSize, bool bold = false) {
    QFont font(QStringLiteral("Tahoma"));
    font.setPixelSize(pixelSize);
    font.setBold(bold);
    return font;
}

// Sets the objectName and hands the object back, so a control is named where
// it is created: `edtCodDip = Named(new QLineEdit(central), "edtCodDip");`.
template <class Object>
Object* Named(Object* object, const char* name) {
    object->setObjectName(QString::fromLatin1(name));
    return object;
}

// Windows place themselves at left 200, top 100 of the screen.
inline constexpr QPoint kWindowPlace{200, 100};
inline void PlaceWindow(QWidget* window) { window->move(kWindowPlace); }
