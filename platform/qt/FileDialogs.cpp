/*
 * Picks the dialog set in use and provides two sets. CQtFileDialogs wraps QFileDialog, and
 * CScriptedFileDialogs answers from a queue and records each request. SetFileDialogs swaps one
 * global pointer and returns the old value. The scripted set uses it to install itself on
 * construction and to restore its predecessor on destruction, so nested scripted sets must be
 * destroyed in reverse order of creation.
 */
#include "platform/qt/FileDialogs.h"

#include <QApplication>
#include <QFileDialog>

#include <utility>

namespace {
// Null means the Qt set.
IFileDialogs* g_pInstalled = nullptr;

QString Q(const std::string& str)
{
    return QString::fromStdString(str);
}

std::string S(const QString& str)
{
    return str.toStdString();
}
}

IFileDialogs& FileDialogs()
{
    // Created on the first call and shared by every caller that has no set installed.
    static CQtFileDialogs qtDialogs;
    return g_pInstalled ? *g_pInstalled : qtDialogs;
}

IFileDialogs* SetFileDialogs(IFileDialogs* pDialogs)
{
    return std::exchange(g_pInstalled, pDialogs);
}

std::string AddDefaultExtension(const std::string& strPath, const std::string& strDefaultExt)
{
    if (strPath.empty() || strDefaultExt.empty())
        return strPath;
    // Only the part after the last slash is checked, so "a.b/run" becomes "a.b/run.bmk".
    const auto slash = strPath.find_last_of('/');
    const std::string name = slash == std::string::npos ? strPath : strPath.substr(slash + 1);
    // A leading dot names a hidden file, not an extension.
    if (name.find('.', 1) != std::string::npos)
        return strPath;
    return strPath + "." + strDefaultExt;
}

std::string CQtFileDialogs::GetOpenFileName(const std::string& strTitle, const std::string& strFilter)
{
    return S(QFileDialog::getOpenFileName(QApplication::activeWindow(), Q(strTitle), QString(), Q(strFilter)));
}

std::string CQtFileDialogs::GetSaveFileName(const std::string& strTitle, const std::string& strFilter,
                                            const std::string& strDefaultExt, const std::string& strInitialName)
{
    QFileDialog dialog(QApplication::activeWindow(), Q(strTitle), QString(), Q(strFilter));
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setDefaultSuffix(Q(strDefaultExt));
    if (!strInitialName.empty())
        dialog.selectFile(Q(strInitialName));
    // A rejected dialog or one with no selection gives the empty string, the same as a cancel.
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return {};
    // AddDefaultExtension also runs on the scripted answer, so both sets give the same name for
    // the same choice.
    return AddDefaultExtension(S(dialog.selectedFiles().constFirst()), strDefaultExt);
}

std::string CQtFileDialogs::GetExistingDirectory(const std::string& strTitle, const std::string& strStartDir)
{
    return S(QFileDialog::getExistingDirectory(QApplication::activeWindow(), Q(strTitle), Q(strStartDir)));
}

CScriptedFileDialogs::CScriptedFileDialogs() : m_pPrevious(SetFileDialogs(this)) {}

CScriptedFileDialogs::~CScriptedFileDialogs()
{
    SetFileDialogs(m_pPrevious);
}

std::string CScriptedFileDialogs::Next(Request request)
{
    // The request is recorded before the queue is checked, so requests answered as Cancel are
    // recorded too.
    m_requests.push_back(std::move(request));
    if (m_answers.empty())
        return {};
    std::string answer = std::move(m_answers.front());
    m_answers.pop_front();
    return answer;
}

std::string CScriptedFileDialogs::GetOpenFileName(const std::string& strTitle, const std::string& strFilter)
{
    return Next({Kind::Open, strTitle, strFilter, {}, {}});
}

std::string CScriptedFileDialogs::GetSaveFileName(const std::string& strTitle, const std::string& strFilter,
                                                  const std::string& strDefaultExt, const std::string& strInitialName)
{
    // An empty answer stays empty, since AddDefaultExtension returns an empty path unchanged.
    return AddDefaultExtension(Next({Kind::Save, strTitle, strFilter, strDefaultExt, strInitialName}), strDefaultExt);
}

std::string CScriptedFileDialogs::GetExistingDirectory(const std::string& strTitle, const std::string& strStartDir)
{
    // The start folder is recorded in the initialName field.
    return Next({Kind::Directory, strTitle, {}, {}, strStartDir});
}
