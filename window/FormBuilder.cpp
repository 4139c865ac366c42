#include "window/FormBuilder.h"

#include "platform/qt/DialogUnits.h"
#include "window/ControlIds.h"
#include "window/DriveList.h"
#include "window/FormTemplate.h"
#include "window/Hyperlink.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFont>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRegularExpressionValidator>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

namespace {

QLabel* MakeLabel(QWidget* pForm, const FormControl& c, Qt::Alignment align)
{
    auto* p = new QLabel(QString::fromUtf8(c.text), pForm);
    p->setAlignment(align | Qt::AlignVCenter);
    return p;
}

// The controls that frame or show something rather than take input.
QWidget* MakeBoxControl(QWidget* pForm, const FormControl& c)
{
    switch (c.kind) {
    case ControlKind::Progress: {
        auto* p = new QProgressBar(pForm);
        p->setTextVisible(false);
        // A run's progress text, when it shows one, reads from the middle.
        p->setAlignment(Qt::AlignCenter);
        p->setRange(0, 0);
        p->setValue(0);
        return p;
    }
    case ControlKind::GroupBox: {
        auto* p = new QGroupBox(QString::fromUtf8(c.text), pForm);
        p->setAlignment(Qt::AlignHCenter);
        return p;
    }
    case ControlKind::ChartFrame: {
        // A plain black frame around a white area; the chart's own surface
        // covers it and paints it in the colours of the palette in use.
        auto* p = new QFrame(pForm);
        p->setFrameStyle(QFrame::Box | QFrame::Plain);
        p->setLineWidth(1);
        QPalette pal = p->palette();
        pal.setColor(QPalette::Window, Qt::white);
        pal.setColor(QPalette::WindowText, Qt::black);
        p->setPalette(pal);
        p->setAutoFillBackground(true);
        return p;
    }
    case ControlKind::Picture: {
        // The banner is a link; the application gives it its picture and where it leads.
        auto* p = c.id == IDC_BANNER ? new CHyperlink(pForm) : new QLabel(pForm);
        p->setFrameStyle(QFrame::Box | QFrame::Plain);
        p->setAlignment(Qt::AlignCenter);
        return p;
    }
    default:
        return nullptr;
    }
}

QWidget* MakeControl(QWidget* pForm, const FormControl& c)
{
    switch (c.kind) {
    case ControlKind::Label:
        return MakeLabel(pForm, c, Qt::AlignLeft);
    case ControlKind::LabelRight:
        return MakeLabel(pForm, c, Qt::AlignRight);
    case ControlKind::LabelCentre:
        return MakeLabel(pForm, c, Qt::AlignHCenter);
    case ControlKind::Note: {
        auto* p = new QLabel(QString::fromUtf8(c.text), pForm);
        p->setAlignment(Qt::AlignLeft | Qt::AlignTop);
        p->setWordWrap(true);
        return p;
    }
    case ControlKind::DropList: {
        QComboBox* p = c.id == IDC_DRIVE ? new CDriveList(pForm) : new QComboBox(pForm);
        p->setMaxVisibleItems(20);
        return p;
    }
    case ControlKind::PushButton: {
        auto* p = new QPushButton(QString::fromUtf8(c.text), pForm);
        p->setAutoDefault(false);
        return p;
    }
    case ControlKind::CheckBox:
        return new QCheckBox(QString::fromUtf8(c.text), pForm);
    case ControlKind::NumberEdit: {
        auto* p = new QLineEdit(pForm);
        p->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        p->setMaxLength(5);
        p->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), p));
        return p;
    }
    case ControlKind::MultiLineEdit: {
        auto* p = new QPlainTextEdit(pForm);
        p->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
        p->setTabChangesFocus(true);
        return p;
    }
    default:
        return MakeBoxControl(pForm, c);
    }
}

bool TakesFocus(ControlKind kind)
{
    switch (kind) {
    case ControlKind::DropList:
    case ControlKind::PushButton:
    case ControlKind::CheckBox:
    case ControlKind::NumberEdit:
    case ControlKind::MultiLineEdit:
        return true;
    default:
        return false;
    }
}

}

namespace {

// A note's font against the form's: the first whose text fits its box.
constexpr double NOTE_SCALES[] = {0.9, 0.85, 0.8, 0.75};

// Drop lists lie 16 dialog units apart; a closed one leaves a little of that free.
constexpr int DROP_LIST_ROW_DU = 14;

// The form's width unit: a quarter of the average character width, widened
// where a font's texts run wider than the template's font did, so that no
// label or check box text is cut (the proportions stay the template's).
int FormCharWidth(const std::vector<QWidget*>& made, int nAverage)
{
    const FormTemplate& form = BenchFormTemplate();
    int nWidth = nAverage;
    for (int i = 0; i < form.count; ++i) {
        const FormControl& c = form.controls[i];
        const bool bText = c.kind == ControlKind::Label || c.kind == ControlKind::LabelRight ||
                           c.kind == ControlKind::LabelCentre || c.kind == ControlKind::CheckBox;
        if (!bText || !*c.text || c.cx <= 0)
            continue;
        const int nNeeded = (made[i]->sizeHint().width() * 4 + c.cx - 1) / c.cx;
        nWidth = std::max(nWidth, nNeeded);
    }
    return nWidth;
}

}

QFont ScaledFont(const QFont& font, double scale)
{
    QFont scaled = font;
    if (font.pointSizeF() > 0)
        scaled.setPointSizeF(font.pointSizeF() * scale);
    else if (font.pixelSize() > 0)
        scaled.setPixelSize(std::max(1, static_cast<int>(std::floor(font.pixelSize() * scale + 1e-9))));
    return scaled;
}

void FitNoteText(const QWidget* pForm, QWidget* pNote)
{
    // A little smaller than the form's font, so a sentence fits in three
    // lines; another font wraps it differently, so smaller still where it
    // would run past the box's last line.
    for (double scale : NOTE_SCALES) {
        pNote->setFont(ScaledFont(pForm->font(), scale));
        if (pNote->heightForWidth(pNote->width()) <= pNote->height())
            break;
    }
}

QSize BuildBenchForm(QWidget* pForm, std::map<int, QWidget*>& controls, std::vector<QWidget*>& made)
{
    const FormTemplate& form = BenchFormTemplate();
    made.assign(form.count, nullptr);
    for (int i = 0; i < form.count; ++i)
        made[i] = MakeControl(pForm, form.controls[i]);
    const QSize size = PlaceBenchForm(pForm, made);
    for (int i = 0; i < form.count; ++i) {
        const FormControl& c = form.controls[i];
        QWidget* p = made[i];
        if (c.id != IDC_STATIC) {
            p->setObjectName(QString::number(c.id));
            controls[c.id] = p;
        }
        if (c.hidden)
            p->hide();
    }
    // A label's mnemonic moves the focus to the next control in tab order.
    for (int i = 0; i < form.count; ++i) {
        auto* pLabel = qobject_cast<QLabel*>(made[i]);
        if (!pLabel || !std::strchr(form.controls[i].text, '&'))
            continue;
        for (int j = i + 1; j < form.count; ++j)
            if (TakesFocus(form.controls[j].kind)) {
                pLabel->setBuddy(made[j]);
                break;
            }
    }
    return size;
}

QSize PlaceBenchForm(QWidget* pForm, const std::vector<QWidget*>& made, bool bReferenceLine)
{
    const FormTemplate& form = BenchFormTemplate();
    const CDialogUnits du(pForm->font());
    const int nCharWidth = FormCharWidth(made, du.AverageCharWidth());
    const auto X = [nCharWidth](int x) { return x * nCharWidth / 4; };
    const int nExtra = bReferenceLine ? REFERENCE_LINE_DU : 0;
    for (int i = 0; i < form.count; ++i) {
        FormControl c = form.controls[i];
        // The reference's line opens up under the chart: the group around
        // the results takes it in, the banner under the group moves down.
        if (c.id == IDC_RESULTS_GROUP)
            c.cy += nExtra;
        else if (c.id == IDC_BANNER)
            c.y += nExtra;
        QWidget* p = made[i];
        const int left = X(c.x);
        const int top = du.Y(c.y);
        QRect rc(left, top, X(c.x + c.cx) - left, du.Y(c.y + c.cy) - top);
        if (c.kind == ControlKind::DropList) {
            // The template's height includes the open list; the closed box
            // is as high as the style draws it, but no higher than its row,
            // which a form shrunk to fit the screen would otherwise overflow.
            rc.setHeight(std::min({rc.height(), p->sizeHint().height(), du.Y(DROP_LIST_ROW_DU)}));
        }
        p->setGeometry(rc);
        if (c.kind == ControlKind::Note)
            FitNoteText(pForm, p);
    }
    return QSize(X(FORM_WIDTH_DU), du.Y(FORM_HEIGHT_DU + nExtra));
}

int ReferenceLineRoom(const QFont& font)
{
    const CDialogUnits du(font);
    return du.Y(FORM_HEIGHT_DU + REFERENCE_LINE_DU) - du.Y(FORM_HEIGHT_DU);
}

QSize PlaceReferenceLineRoom(QWidget* pForm, const std::map<int, QWidget*>& controls, QSize formSize, bool bOpen)
{
    const auto item = [&controls](int nId) {
        const auto it = controls.find(nId);
        return it == controls.end() ? nullptr : it->second;
    };
    QWidget* pGroup = item(IDC_RESULTS_GROUP);
    QWidget* pBanner = item(IDC_BANNER);
    QWidget* pLine = item(IDC_REFERENCE_LINE);
    QWidget* pSizes = item(IDC_TABLE_SIZE);
    QWidget* pReads = item(IDC_TABLE_READ);
    if (!pGroup || !pBanner || !pLine || !pSizes || !pReads)
        return formSize;
    // Moved rather than placed again: the other controls keep their places
    // to the pixel, however the form was measured.
    const int nRoom = ReferenceLineRoom(pForm->font()) * (bOpen ? 1 : -1);
    pGroup->resize(pGroup->width(), pGroup->height() + nRoom);
    pBanner->move(pBanner->x(), pBanner->y() + nRoom);
    const CDialogUnits du(pForm->font());
    const int nLeft = pSizes->x();
    pLine->setGeometry(nLeft, du.Y(REFERENCE_LINE_Y_DU), pReads->geometry().right() + 1 - nLeft,
                       du.Y(REFERENCE_LINE_Y_DU + 8) - du.Y(REFERENCE_LINE_Y_DU));
    return formSize + QSize(0, nRoom);
}
