#include "platform/DesktopFileManager.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDesktopServices>
#include <QFile>
#include <QFileInfo>
#include <QUrl>

namespace {

QString LocalPath(const std::string& path) { return QFile::decodeName(QByteArray::fromStdString(path)); }

// True when a file manager on the session bus took the request.
bool ShowItemsOverDBus(const QUrl& file) {
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) return false;
    QDBusMessage call = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.FileManager1"), QStringLiteral("/org/freedesktop/FileManager1"),
        QStringLiteral("org.freedesktop.FileManager1"), QStringLiteral("ShowItems"));
    call << QStringList{file.toString()} << QString();
    // Bounded: a bus that hangs must not freeze the window for long.
    const QDBusMessage reply = bus.call(call, QDBus::Block, 5000);
    return reply.type() == QDBusMessage::ReplyMessage;
}

}  // namespace

void DesktopFileManager::ShowItem(const std::string& path) {
    const QString local = LocalPath(path);
    if (ShowItemsOverDBus(QUrl::fromLocalFile(local))) return;
    QDesktopServices::openUrl(QUrl::fromLocalFile(QFileInfo(local).absolutePath()));
}

void DesktopFileManager::OpenFile(const std::string& path) {
    QDesktopServices::openUrl(QUrl::fromLocalFile(LocalPath(path)));
}
