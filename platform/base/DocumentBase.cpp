/*
 * A new document drops its path and recorded identity and is titled "Untitled", unmodified; open
 * and save fail until a derived document overrides them. Every title change calls the registered
 * handler.
 */
#include "platform/base/DocumentBase.h"

CDocumentBase::CDocumentBase() : m_strTitle("Untitled") {}

CDocumentBase::~CDocumentBase() = default;

bool CDocumentBase::OnNewDocument()
{
    m_strPathName.clear();
    m_fileIdentity = FileIdentity();
    SetTitle("Untitled");
    SetModifiedFlag(false);
    return true;
}

bool CDocumentBase::OnOpenDocument(const char*)
{
    return false;
}

bool CDocumentBase::OnSaveDocument(const char*)
{
    return false;
}

void CDocumentBase::SetPathName(const std::string& strPathName)
{
    m_strPathName = strPathName;
    const auto slash = strPathName.find_last_of('/');
    // A path without a slash is its own title; "/a/b.txt" gives "b.txt".
    SetTitle(slash == std::string::npos ? strPathName : strPathName.substr(slash + 1));
}

void CDocumentBase::SetTitle(const std::string& strTitle)
{
    m_strTitle = strTitle;
    if (m_onTitleChanged)
        m_onTitleChanged();
}
