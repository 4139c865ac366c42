/*
 * Runs the File menu's steps on one document. Each step that would replace the document first goes
 * through SaveModified. It then reads or writes through the document's own OnOpenDocument or
 * OnSaveDocument, keeps the recent-file list in step, and calls the replaced handler so the view
 * refills itself. Dialogs come from the set given to the constructor, or else from whichever set
 * is installed at the time of the call. Every failure or cancel returns false.
 */
#include "platform/qt/DocumentFlow.h"

#include "platform/base/DocumentBase.h"
#include "platform/base/MessageBox.h"
#include "platform/files/ReadOnlyFile.h"
#include "platform/qt/FileDialogs.h"
#include "platform/qt/RecentFiles.h"

bool ReadableOrSay(const std::string& strPath)
{
    // An empty reason means the file can be read.
    const std::string strReason = ReasonFileCannotBeRead(strPath.c_str());
    if (strReason.empty())
        return true;
    const std::string text = "Unable to open result file " + strPath + ": " + strReason + ".";
    AfxMessageBox(text.c_str(), MB_ICONWARNING);
    return false;
}

const char* const CDocumentFlow::FILTER = "Benchmark Results (*.bmk)";
const char* const CDocumentFlow::DEFAULT_EXT = "bmk";

CDocumentFlow::CDocumentFlow(CDocumentBase& doc, CRecentFileList& recent, IFileDialogs* pDialogs)
    : m_doc(doc), m_recent(recent), m_pDialogs(pDialogs)
{
}

IFileDialogs& CDocumentFlow::Dialogs() const
{
    // Resolved on each call, so a set installed later with SetFileDialogs is used when none was
    // given.
    return m_pDialogs ? *m_pDialogs : FileDialogs();
}

void CDocumentFlow::Replaced()
{
    if (m_onReplaced)
        m_onReplaced();
}

bool CDocumentFlow::SaveModified()
{
    if (!m_doc.IsModified())
        return true;
    // A document never saved is named by its title.
    const std::string& name = m_doc.GetPathName().empty() ? m_doc.GetTitle() : m_doc.GetPathName();
    const std::string text = "Save changes to " + name + "?";
    // Enter must not overwrite a file that holds more results than the window.
    const unsigned nDefault = m_doc.FileHoldsMoreResults() ? unsigned{MB_DEFBUTTON2} : 0u;
    // The default branch covers Cancel and any other answer, so anything but Yes or No stops the
    // caller.
    switch (AfxMessageBox(text.c_str(), MB_YESNOCANCEL | MB_ICONEXCLAMATION | nDefault)) {
    case IDYES:
        // A failed save or a cancelled Save As dialog returns false, so the replacing step does
        // not go ahead.
        return FileSave();
    case IDNO:
        return true;
    default:
        return false;
    }
}

bool CDocumentFlow::FileNew()
{
    if (!SaveModified())
        return false;
    const bool bDone = m_doc.OnNewDocument();
    // Called even when OnNewDocument fails, since the document may already have changed.
    Replaced();
    return bDone;
}

bool CDocumentFlow::FileOpen()
{
    // Older result files end in "tst", so every file may be chosen.
    const std::string path = Dialogs().GetOpenFileName("Open", std::string(FILTER) + ";;All Files (*)");
    // The readability check comes before the save question that OpenDocumentFile asks.
    if (path.empty() || !ReadableOrSay(path))
        return false;
    return OpenDocumentFile(path);
}

bool CDocumentFlow::OpenDocumentFile(const std::string& strPath)
{
    if (!SaveModified())
        return false;
    return Load(strPath);
}

bool CDocumentFlow::Load(const std::string& strPath)
{
    if (!m_doc.OnOpenDocument(strPath.c_str())) {
        // A reader may stop half-way; show a clean document rather than a mix.
        m_doc.OnNewDocument();
        Replaced();
        return false;
    }
    m_doc.SetPathName(strPath);
    m_doc.SetModifiedFlag(false);
    m_recent.Add(strPath);
    Replaced();
    return true;
}

bool CDocumentFlow::OpenRecentFile(int nIndex)
{
    // An out-of-range index leaves the list untouched.
    if (nIndex < 0 || nIndex >= static_cast<int>(m_recent.Paths().size()))
        return false;
    // Copied because Remove below changes the list.
    const std::string path = m_recent.Paths()[nIndex];
    if (!ReadableOrSay(path)) {
        // An unreadable file leaves the list before the user is asked about unsaved changes.
        m_recent.Remove(nIndex);
        return false;
    }
    // A cancel here keeps the entry in the list.
    if (!SaveModified())
        return false;
    if (Load(path))
        return true;
    // A readable file that the reader rejects leaves the list too, after Load has put a new
    // document in place.
    m_recent.Remove(nIndex);
    return false;
}

bool CDocumentFlow::FileSave()
{
    if (m_doc.GetPathName().empty())
        return FileSaveAs();
    return SaveTo(m_doc.GetPathName());
}

bool CDocumentFlow::FileSaveAs()
{
    const std::string initial = m_doc.GetPathName().empty() ? m_doc.GetTitle() : m_doc.GetPathName();
    const std::string path = Dialogs().GetSaveFileName("Save As", FILTER, DEFAULT_EXT, initial);
    if (path.empty())
        return false;
    return SaveTo(path);
}

bool CDocumentFlow::SaveTo(const std::string& strPath)
{
    // On failure the modified flag and the path stay as they were.
    if (!m_doc.OnSaveDocument(strPath.c_str()))
        return false;
    m_doc.SetModifiedFlag(false);
    if (strPath != m_doc.GetPathName())
        m_doc.SetPathName(strPath);
    else
        m_doc.SetTitle(m_doc.GetTitle());   // the caption is set again after every save
    // Added after every save, including a save to the same path.
    m_recent.Add(strPath);
    return true;
}
