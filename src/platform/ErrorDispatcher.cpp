/*
 * Routes an escaped error to the installed handler, or else to a stop-icon box.
 */
#include "platform/ErrorDispatcher.h"

#include "common/QtText.h"
#include "platform/Dialogs.h"

void ErrorDispatcher::Dispatch(const std::exception& error) {
    if (handler_) {
        handler_(error);
        return;
    }
    ShowErrorBox(error);
}

void ErrorDispatcher::ShowErrorBox(const std::exception& error) {
    QString text = FromCp1252(error.what());
    // A text already ending in '.' gets no second one.
    if (!text.endsWith(QLatin1Char('.'))) text += QLatin1Char('.');
    dialogs_.ShowError(text);
}
