// File > New from Preset: its items, and the untitled document one starts.
#include "app/MainFrame.h"
#include "app/Presets.h"
#include "document/BenchDoc.h"

#include <QAction>
#include <QMenu>

#include <map>
#include <memory>

void CMainFrame::BuildPresetMenu()
{
    const std::string strFolder = m_strPresetFolder.empty() ? InstalledPresetFolder() : m_strPresetFolder;
    m_pPresetMenu = m_pFileMenu->addMenu(QStringLiteral("New from &Preset"));
    std::map<std::string, QMenu*> groups;
    for (const Preset& preset : Presets()) {
        QMenu* pMenu = m_pPresetMenu;
        if (preset.pszGroup) {
            QMenu*& pGroup = groups[preset.pszGroup];
            if (!pGroup)
                pGroup = m_pPresetMenu->addMenu(QString::fromLatin1(preset.pszGroup));
            pMenu = pGroup;
        }
        QAction* pAction = pMenu->addAction(QString::fromLatin1(preset.pszText));
        const std::string strPath = strFolder + "/" + preset.pszFile;
        // A program run from where no presets were installed offers them greyed.
        pAction->setEnabled(!strFolder.empty());
        connect(pAction, &QAction::triggered, this, [this, strPath] { NewFromPreset(strPath); });
    }
}

bool CMainFrame::NewFromPreset(const std::string& strPath)
{
    // A preset that cannot be read changes nothing; the reader says why.
    if (!ReadableOrSay(strPath))
        return false;
    auto pPreset = std::make_unique<CBenchDoc>();
    if (!pPreset->OnOpenDocument(strPath.c_str()))
        return false;
    if (!m_flow.SaveModified())
        return false;
    // Untitled and on the new document's target: Save asks for a name, and
    // the preset's own file is never written over.
    m_doc.OnNewDocument();
    AdoptPresetSettings(*pPreset, m_doc);
    m_doc.SetModifiedFlag(false);
    OnDocumentReplaced();
    return true;
}
