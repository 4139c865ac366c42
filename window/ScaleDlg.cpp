/*
 * Builds a fixed-size modal choice of full-scale value for one rate unit. A combo box holds "Auto"
 * at index 0 and then one formatted step per ladder row, and the index passed to the constructor
 * is preselected. Only accept() copies the box's current index back into m_nChoice, so a cancelled
 * dialog leaves Choice() at what the caller passed in.
 */
#include "window/ScaleDlg.h"

#include "window/ControlIds.h"
#include "platform/qt/DialogUnits.h"
#include "report/ChartMath.h"
#include "report/RateFormat.h"

#include <QComboBox>
#include <QLabel>
#include <QPushButton>

CScaleDlg::CScaleDlg(RateUnit unit, int nChoice, QWidget* pParent) : QDialog(pParent), m_nChoice(nChoice)
{
    setWindowTitle(QStringLiteral("Scale Factor"));
    // Drops the context-help button hint from the flags the dialog already has.
    setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);
    const CDialogUnits du(font());
    auto* pLabel = new QLabel(QStringLiteral("Full Scale Value:"), this);
    pLabel->setGeometry(du.Rect(37, 19, 54, 8));
    m_pList = new QComboBox(this);
    m_pList->setObjectName(QString::number(IDC_SCALE_LIST));
    QRect rc = du.Rect(99, 17, 49, 57);
    // When the rectangle is taller than the box's preferred height, the closed box keeps its
    // preferred height.
    rc.setHeight(std::min(rc.height(), m_pList->sizeHint().height()));
    m_pList->setGeometry(rc);
    auto* pOk = new QPushButton(QStringLiteral("OK"), this);
    pOk->setObjectName(QString::number(IDC_OK));
    pOk->setGeometry(du.Rect(33, 62, 50, 14));
    pOk->setDefault(true);
    auto* pCancel = new QPushButton(QStringLiteral("Cancel"), this);
    pCancel->setObjectName(QString::number(IDC_CANCEL));
    pCancel->setGeometry(du.Rect(103, 62, 50, 14));
    connect(pOk, &QPushButton::clicked, this, &CScaleDlg::accept);
    connect(pCancel, &QPushButton::clicked, this, &CScaleDlg::reject);
    setFixedSize(du.X(183), du.Y(92));

    m_pList->addItem(QStringLiteral("Auto"));
    for (int i = 0; i < NUM_SCALE_STEPS; ++i)
        m_pList->addItem(QString::fromStdString(FormatRateText(FullScaleStep(unit, i), unit)));
    m_pList->setCurrentIndex(m_nChoice);
}

CScaleDlg::~CScaleDlg() = default;

void CScaleDlg::accept()
{
    // Read before QDialog::accept() closes the dialog, so the caller sees the index that was
    // current when OK was pressed.
    m_nChoice = m_pList->currentIndex();
    QDialog::accept();
}
