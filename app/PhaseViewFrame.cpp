// The View menu and the phase view beside the form.
#include "app/MainFrame.h"
#include "document/BenchDoc.h"
#include "platform/qt/RecentFiles.h"
#include "platform/qt/WindowSettings.h"
#include "util/CommandLineOptions.h"
#include "window/BenchView.h"
#include "window/ControlIds.h"
#include "window/PhaseView.h"

#include <QAction>
#include <QComboBox>
#include <QMenu>
#include <QMenuBar>
#include <QTimer>

namespace {
const char PHASE_VIEW_KEY[] = "PhaseView";
}

void CMainFrame::BuildViewMenu()
{
    // Every letter of "View" already opens something on the form or in the
    // menus (Verify Data, File, Edit, Write Cache), so the menu has no
    // letter of its own: F10 and the arrow keys reach it.
    m_pViewMenu = menuBar()->addMenu(QStringLiteral("View"));
    m_pPhaseViewAction = m_pViewMenu->addAction(QStringLiteral("&Phase View"));
    m_pPhaseViewAction->setCheckable(true);
    connect(m_pPhaseViewAction, &QAction::triggered, this, [this](bool bChecked) { ShowPhaseView(bChecked); });
}

void CMainFrame::ConnectPhaseView()
{
    m_pPhaseView = new CPhaseView(this);
    m_pPhaseView->SetLiveCourse(&m_pView->Run().LiveCourse());
    m_pPhaseView->m_pfnClosed = [this] {
        m_pPhaseViewAction->setChecked(false);
        if (!IsUnattended())
            WriteWindowOpen(m_recent.SettingsPath(), PHASE_VIEW_KEY, false);
    };
    m_pView->m_pfnRowChosen = [this](int nRow) { m_pPhaseView->SelectRow(nRow); };
    if (auto* pUnits = qobject_cast<QComboBox*>(m_pView->GetDlgItem(IDC_UNITS)))
        connect(pUnits, &QComboBox::currentIndexChanged, m_pPhaseView,
                [this] { m_pPhaseView->SetUnit(m_pView->GetUnits()); });
    // Opened again once the frame is up, when it was open last time.
    QTimer::singleShot(0, this, &CMainFrame::RestorePhaseView);
}

void CMainFrame::UpdatePhaseViewDocument()
{
    if (!m_pPhaseView)
        return;
    m_pPhaseView->SetUnit(m_pView->GetUnits());
    m_pPhaseView->SetReference(m_pView->Reference());
    m_pPhaseView->SetDocument(&m_doc);
}

void CMainFrame::ShowPhaseView(bool bShow)
{
    m_pPhaseViewAction->setChecked(bShow);
    if (bShow) {
        m_pPhaseView->SetUnit(m_pView->GetUnits());
        if (!m_pPhaseView->IsPlaced())
            m_pPhaseView->PlaceBesideOwner(this);
        m_pPhaseView->show();
        m_pPhaseView->raise();
    } else {
        m_pPhaseView->hide();
    }
    // A script's run leaves the user's choice as it was.
    if (!IsUnattended())
        WriteWindowOpen(m_recent.SettingsPath(), PHASE_VIEW_KEY, bShow);
}

void CMainFrame::RestorePhaseView()
{
    if (IsUnattended() || m_pPhaseView->isVisible())
        return;
    if (ReadWindowOpen(m_recent.SettingsPath(), PHASE_VIEW_KEY))
        ShowPhaseView(true);
}
