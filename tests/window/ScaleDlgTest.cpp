/*
 * Tests the scale-factor dialog reached from the form's menu command. The fixture builds a new
 * document and its view. Each Choose arms a zero-delay timer, then sends the command; the dialog
 * blocks in its own modal loop, and the timer fires inside that loop to answer it. The script
 * records the list texts and the preselected position, may pick another, and presses OK ("1") or
 * Cancel ("2"). Tests then check the chart's full scale and choice, the recorded message boxes and
 * the modified flag. List position 0 is Auto, so position c becomes choice c - 1, and choice -1
 * means automatic.
 */
#include "window/ScaleDlg.h"

#include "document/BenchDoc.h"
#include "platform/base/MessageBox.h"
#include "tests/support/MessageBoxRecorder.h"
#include "window/BenchView.h"
#include "window/FormTemplate.h"

#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QTimer>
#include <QWidget>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Answers the next modal dialog: picks list position nPick (or leaves the
// selection) and presses OK or Cancel; records what the list showed.
struct DialogScript
{
    // At -1 the dialog's own selection is left alone, so a test can just read what it preselected.
    int nPick = -1;
    bool bOk = true;
    std::vector<std::string> shown;
    // Starts at -2 so a dialog that was never answered stands apart from any index the combo box
    // reports.
    int nSelected = -2;

    void Arm()
    {
        // Must be queued before OnScaleFactor, because that call does not return until the dialog
        // closes. A failed ASSERT here leaves only the lambda.
        QTimer::singleShot(0, qApp, [this] {
            auto* pDlg = qobject_cast<QDialog*>(QApplication::activeModalWidget());
            ASSERT_NE(pDlg, nullptr);
            auto* pList = pDlg->findChild<QComboBox*>("1066");
            ASSERT_NE(pList, nullptr);
            for (int i = 0; i < pList->count(); ++i)
                shown.push_back(pList->itemText(i).toStdString());
            nSelected = pList->currentIndex();
            if (nPick >= 0)
                pList->setCurrentIndex(nPick);
            pDlg->findChild<QPushButton*>(bOk ? "1" : "2")->click();
        });
    }
};

class ScaleFactor : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_doc.OnNewDocument();
        m_view.SetDocument(&m_doc);
        m_view.SetMountSource([] { return std::vector<MountEntry>{}; });
        m_view.OnInitialUpdate();
        // Cleared so each test can see whether its own OK marked the document.
        m_doc.SetModifiedFlag(false);
    }

    void Choose(int nPick, bool bOk = true)
    {
        // A fresh script for each call, so the recorded list and selection come from this dialog
        // alone.
        m_script = DialogScript{};
        m_script.nPick = nPick;
        m_script.bOk = bOk;
        m_script.Arm();
        // As the frame routes the menu command to the form window.
        m_view.OnScaleFactor();
    }
    // The units list as the user changes it.
    void ChooseUnits(int nUnits)
    {
        auto* pUnits = m_view.findChild<QComboBox*>(QString::number(IDC_UNITS));
        pUnits->setCurrentIndex(nUnits);
        // setCurrentIndex alone does not emit activated, so the signal is sent by hand as a user's
        // choice would send it.
        emit pUnits->activated(nUnits);
    }
    uint64_t FullScale() const { return m_view.Chart().FullScale(); }
    int ScaleChoice() const { return m_view.Chart().ScaleChoice(); }
    std::string Caption() const { return m_view.GetDlgItemText(1089); }

    CBenchDoc m_doc;
    CBenchView m_view;
    DialogScript m_script;
    CMessageBoxRecorder m_boxes;
};

TEST_F(ScaleFactor, AfterNewEveryStepIsAccepted)
{
    // Positions 1 to 12 cover every step after Auto in the 13-entry list.
    for (int c = 1; c <= 12; ++c) {
        SCOPED_TRACE(c);
        Choose(c);
        EXPECT_EQ(ScaleChoice(), c - 1);
        EXPECT_EQ(FullScale(), FullScaleStep(UNITS_DECIMAL, c - 1));
    }
    EXPECT_TRUE(m_boxes.empty());
    EXPECT_TRUE(m_doc.IsModified());
}

TEST_F(ScaleFactor, TooSmallAStepIsRefusedAndAutoFitsTheMaximum)
{
    m_doc.maxbps = 650000000;
    m_view.Chart().FitScaleToValue(m_doc.maxbps);
    // The maximum is 650 MB/s, so 600 MB/s is refused with a box. The chart stays automatic (-1)
    // at the next step, 800 MB/s.
    Choose(4);   // 600 MB/s
    ASSERT_EQ(m_boxes.size(), 1u);
    EXPECT_EQ(m_boxes[0].text, "You have selected too small a scale for the displayed data.");
    EXPECT_EQ(m_boxes[0].type, unsigned(MB_OK));
    EXPECT_EQ(FullScale(), 800000000u);
    EXPECT_EQ(ScaleChoice(), -1);

    Choose(5);   // 800 MB/s
    EXPECT_EQ(ScaleChoice(), 4);
    EXPECT_EQ(FullScale(), 800000000u);

    // OK without a pick shows position 5, which is choice 4 plus the Auto entry.
    Choose(-1);   // the dialog shows the step picked; the texts are the MB/s ladder
    EXPECT_EQ(m_script.nSelected, 5);
    ASSERT_EQ(m_script.shown.size(), 13u);
    EXPECT_EQ(m_script.shown[0], "Auto");
    EXPECT_EQ(m_script.shown[1], "100 MB/s");
    EXPECT_EQ(m_script.shown[6], "1 GB/s");
    EXPECT_EQ(m_script.shown[12], "20 GB/s");

    Choose(0);   // Auto
    EXPECT_EQ(ScaleChoice(), -1);
    EXPECT_EQ(FullScale(), 800000000u);
}

TEST_F(ScaleFactor, MaximumEqualToAStepAcceptsItWhileAutoTakesTheNext)
{
    m_doc.maxbps = 600000000;
    // A maximum exactly at 600 MB/s accepts that step, but Auto moves on to 800 MB/s.
    Choose(4);
    EXPECT_TRUE(m_boxes.empty());
    EXPECT_EQ(FullScale(), 600000000u);
    Choose(0);
    EXPECT_EQ(FullScale(), 800000000u);
}

TEST_F(ScaleFactor, CancelChangesNothingAndOkAloneMarksModified)
{
    Choose(3, false);
    EXPECT_EQ(ScaleChoice(), -1);
    EXPECT_FALSE(m_doc.IsModified());
    Choose(-1);
    EXPECT_TRUE(m_doc.IsModified());
    EXPECT_EQ(m_script.nSelected, 0);
}

TEST_F(ScaleFactor, IoUnitShowsIoTextsAndComparesTheIoMaximum)
{
    // Units index 2 switches to the IO/s ladder, and steps are then compared with maxiops rather
    // than maxbps.
    ChooseUnits(2);
    m_doc.maxbps = 650000000;
    m_doc.maxiops = 700;
    Choose(3);   // 500 IO/s: below 700
    ASSERT_EQ(m_boxes.size(), 1u);
    const std::vector<std::string> expected = {"Auto",    "50 IO/s",  "100 IO/s", "500 IO/s",  "1K IO/s",
                                               "5K IO/s", "10K IO/s", "50K IO/s", "100K IO/s", "500K IO/s",
                                               "1M IO/s", "5M IO/s",  "10M IO/s"};
    EXPECT_EQ(m_script.shown, expected);
    Choose(4);   // 1K IO/s
    EXPECT_EQ(FullScale(), 1000u);
    // 1000 IO/s reads as 1 on a scale counted in thousands.
    EXPECT_EQ(Caption(), "Transfer Rate - IO/s (Thousands)");
    EXPECT_EQ(m_view.GetDlgItemText(1063), "1");
}

TEST_F(ScaleFactor, PickedStepLastsUntilARunValueReachesTheMaximum)
{
    Choose(6);   // 1 GB/s
    ASSERT_EQ(ScaleChoice(), 5);
    // What a run's result asks: the value and the maximum it is compared with.
    struct Case
    {
        uint64_t nValue;
        uint64_t nDocMax;
        uint64_t nFullScale;
        int nChoice;
    };
    // A value below the document maximum keeps the pick. A value reaching it, such as 500000000,
    // turns the chart automatic again and fits it to 600000000.
    const Case cases[] = {
        {300000000, 500000000, 1000000000, 5},   // below the maximum: the pick stays
        {499999999, 500000000, 1000000000, 5},
        {500000000, 500000000, 600000000, -1},   // reaches it: automatic again
        {100000000, 500000000, 600000000, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.nValue);
        m_view.Run().FitScale(c.nValue, c.nDocMax);
        EXPECT_EQ(FullScale(), c.nFullScale);
        EXPECT_EQ(ScaleChoice(), c.nChoice);
    }
}

TEST_F(ScaleFactor, NewOrOpenShowsAutoAgain)
{
    Choose(3);
    Choose(-1);
    EXPECT_EQ(m_script.nSelected, 3);
    m_doc.OnNewDocument();
    m_view.OnInitialUpdate();
    EXPECT_EQ(ScaleChoice(), -1);
    // A new document starts at the first step, 100 MB/s, with Auto selected.
    EXPECT_EQ(FullScale(), 100000000u);
    Choose(-1);
    EXPECT_EQ(m_script.nSelected, 0);
}

}
