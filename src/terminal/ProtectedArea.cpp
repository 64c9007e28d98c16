#include "terminal/ProtectedArea.h"

#include "common/QtText.h"
#include "config/Installation.h"
#include "platform/Dialogs.h"

bool AskAreaPassword(Dialogs& dialogs, const QString& title, const std::string& passwordHash) {
    const QString answer = dialogs.PromptPassword(title, QStringLiteral("Digita la password"));
    // Hashes are made of the Windows-1252 bytes of the password.
    if (VerifyAreaPassword(passwordHash, ToCp1252(answer))) return true;
    dialogs.ShowMessage(QStringLiteral("Password errata"));
    return false;
}
