/*
 * Finds the help page to show: an installed HTML file found relative to the program, else the page
 * compiled into the resources, copied to the user's cache folder. The path becomes a file URL for
 * the banner link and for the browser; each call looks again, so the copy is rewritten on every
 * call that finds no installed page.
 */
#include "app/HelpPage.h"

#include "app/Resources.h"
#include "platform/base/MessageBox.h"
#include "window/Hyperlink.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStandardPaths>
#include <QUrl>

std::string HelpPageBeside(const std::string& strProgramPath)
{
    const QString program = QString::fromStdString(strProgramPath);
    const QString share = QFileInfo(program).absolutePath() + QStringLiteral("/../share/tarnwick/tarnwick.html");
    // The file beside the program is tried first; cleanPath folds the "/.." so the returned path
    // reads plainly.
    for (const QString& path : {program + QStringLiteral(".html"), share})
        if (QFileInfo(path).isFile())
            return QDir::cleanPath(path).toStdString();
    return {};
}

std::string InstalledHelpPagePath()
{
    return HelpPageBeside(QCoreApplication::applicationFilePath().toStdString());
}

namespace {
std::string FileUrl(const std::string& strPath)
{
    return QUrl::fromLocalFile(QString::fromStdString(strPath)).toString().toStdString();
}

// A copy of the compiled-in page, for a program run from where no page was installed.
std::string WriteCompiledInPage()
{
    InitAppResources();
    QFile source(QString::fromLatin1(RESOURCE_HELP_PAGE));
    if (!source.open(QIODevice::ReadOnly))
        return {};
    const QString dir = QStandardPaths::writableLocation(QStandardPaths::CacheLocation);
    if (dir.isEmpty() || !QDir().mkpath(dir))
        return {};
    const QString path = dir + QStringLiteral("/tarnwick.html");
    QSaveFile target(path);
    // QSaveFile writes to a temporary file and replaces the target only on commit, so a failed
    // write leaves any earlier copy whole.
    if (!target.open(QIODevice::WriteOnly) || target.write(source.readAll()) < 0 || !target.commit())
        return {};
    return path.toStdString();
}
}

std::string HelpPagePath()
{
    std::string path = InstalledHelpPagePath();
    return path.empty() ? WriteCompiledInPage() : path;
}

std::string HelpPageUrl()
{
    const std::string path = HelpPagePath();
    return path.empty() ? std::string() : FileUrl(path);
}

bool OpenHelpPage()
{
    const std::string path = HelpPagePath();
    if (!path.empty() && OpenLinkTwice(OpenLinkWithDesktop, FileUrl(path)) > 32)
        return true;
    // With no page at all, the box names the first place the page was looked for, <program>.html.
    const std::string text = "Unable to open the help page:\n\n" +
                             (path.empty() ? QCoreApplication::applicationFilePath().toStdString() + ".html" : path);
    AfxMessageBox(text.c_str(), MB_ICONWARNING);
    return false;
}
