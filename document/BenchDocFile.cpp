#include "document/BenchDoc.h"
#include "document/BenchFileForms.h"
#include "platform/MessageBox.h"
#include "util/AsciiCase.h"
#include "util/CommandLineOptions.h"

bool CBenchDoc::OnSaveDocument(const char* pszPathName)
{
    if (m_pfnUpdateFromForm)
        m_pfnUpdateFromForm(*this);
    const char* pszPath = pszPathName ? pszPathName : "";
    // An unattended run saves over the test it opened, whatever its name.
    if (!EndsWithNoCase(pszPath, "bmk") && !IsUnattended()) {
        AfxMessageBox("Please save test results as\nBenchmark Results (*.bmk)", MB_ICONERROR);
        return false;
    }
    if (!WriteXmlForm(*this, pszPath)) {
        AfxMessageBox("Failed to save results.", MB_ICONERROR);
        return false;
    }
    SetModifiedFlag(false);
    return true;
}

bool CBenchDoc::OnOpenDocument(const char* pszPathName)
{
    const char* pszPath = pszPathName ? pszPathName : "";
    ResetRates();
    switch (ReadXmlForm(*this, pszPath)) {
    case XML_READ_OK:
        return true;
    case XML_READ_NOT_BENCH:
        AfxMessageBox("Unexpected file format.", MB_ICONWARNING);
        return false;
    default:
        break;
    }
    // Only the name's last three letters count; no dot need come before them.
    if (!EndsWithNoCase(pszPath, "tst") && !EndsWithNoCase(pszPath, "bmk")) {
        AfxMessageBox("Invalid file.", MB_ICONERROR);
        return false;
    }
    return ReadArchiveForm(*this, pszPath);
}
