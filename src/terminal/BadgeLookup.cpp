/*
 * Wraps FindBadge as the badge field's yes-or-no lookup, telling the user when the file is
 * unusable.
 */
#include "terminal/BadgeLookup.h"

#include "badges/BadgeFile.h"
#include "platform/Dialogs.h"

BadgeLookup BadgeFileLookup(Dialogs& dialogs) {
    // The dialogs are captured by reference and must outlive the lookup.
    return [&dialogs](const std::string& badgePath, const std::string& code) {
        const BadgeMatch result = FindBadge(badgePath, code);
        if (result == BadgeMatch::FileNotUsable) dialogs.ShowMessage(QString::fromUtf8(kBadgeFileError));
        return result == BadgeMatch::Found;
    };
}
