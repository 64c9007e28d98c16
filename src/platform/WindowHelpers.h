#pragma once
// Small helpers every window shares: the Tahoma font of the texts, naming a
// control after its member (tests find it by that name), the place every
// window puts itself on the screen (ScreenFit.h), and the looks and ways the
// windows' group boxes, check boxes and drop-down lists share.
#include "platform/ScreenFit.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFont>
#include <QGroupBox>
#include <QObject>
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


// Group box captions are blue.
inline void BlueTitle(QGroupBox* box) { box->setStyleSheet(QStringLiteral("QGroupBox::title { color: blue; }")); }

// The check box's text stands on the left of the box.
inline void TextOnLeft(QCheckBox* box) { box->setLayoutDirection(Qt::RightToLeft); }

// Selects the item at `index`; an index outside the items selects none (and
// an editable list shows no text).
inline void SelectItem(QComboBox* list, int index) {
    list->setCurrentIndex(index >= 0 && index < list->count() ? index : -1);
    if (list->currentIndex() < 0 && list->isEditable()) list->setEditText(QString());
}
