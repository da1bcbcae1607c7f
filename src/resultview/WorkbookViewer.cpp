#include "WorkbookViewer.h"

#include <QDesktopServices>
#include <QGuiApplication>
#include <QProcess>
#include <QUrl>

namespace LumoBusiness63 {

bool OpenWithDesktop(const std::string& path) {
    const QString file = QString::fromStdString(path);
    // The desktop services need a GUI application; a host without one still has xdg-open.
    if (qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
        return QDesktopServices::openUrl(QUrl::fromLocalFile(file));
    return QProcess::startDetached("xdg-open", {file});
}

}  // namespace LumoBusiness63
