#include "patient/PatientPage.h"

#include "access/DatabaseError.h"
#include "advice/Advice.h"
#include "data/BackgroundConnection.h"
#include "data/platform/Clock.h"
#include "data/uPontar_Global.h"
#include "indicators/Selection.h"
#include "ui/ClickLabel.h"
#include "ui/FindControl.h"
#include "ui/MessageBox.h"
#include "ui/QueryServices.h"
#include "ui/ReportErrors.h"

#include <QApplication>
#include <QComboBox>
#include <QCursor>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QValidator>

namespace {

const QString NoGroupText = QStringLiteral("Nem választotta ki a csoportot a Rendelő lapon!");
const QString NoGroupTitle = QStringLiteral("Csoport nincs kiválasztva");
const QString NoSuchPatientText = QStringLiteral("Nincs ilyen TAJ számú páciens");
const QString DigitsMissingText = QStringLiteral("Még %1 számjegy hiányzik");
constexpr int TajDigits = 9;
// The row 3 caption before any patient is known.
const QString NeutralTreatmentCaption = QStringLiteral("Fogkő-eltávolítás");

// Nine digits at most. A TAJ pasted as the card prints it ("010 579 996",
// "010-579-996") loses its blanks and dashes; any other character is refused.
class TajValidator : public QValidator
{
public:
    using QValidator::QValidator;
    State validate(QString &input, int &pos) const override
    {
        QString digits;
        int cursor = pos;
        for (int i = 0; i < input.size(); ++i) {
            const QChar c = input.at(i);
            if (c >= u'0' && c <= u'9')
                digits += c;
            else if (c.isSpace() || c == u'-' || c == u'\u2013')
                cursor -= i < pos ? 1 : 0;
            else
                return Invalid;
        }
        if (digits.size() > TajDigits)
            return Invalid;
        input = digits;
        pos = cursor;
        return digits.size() == TajDigits ? Acceptable : Intermediate;
    }
};

void reportConversion(const DateConversionError &e)
{
    MessageBox::warning(DateConversionTitle, e.message());
}

// A failed query as the query services show it; anything else as the
// program's standard error dialog.
void reportFailure(std::exception_ptr error)
{
    try {
        std::rethrow_exception(error);
    } catch (const QueryError &e) {
        reportQueryError(e);
    } catch (const DatabaseError &e) {
        showException(e.message());
    } catch (const std::exception &e) {
        showException(QString::fromLocal8Bit(e.what()));
    }
}

} // namespace

// These hints stand until writeRow puts the first computed hint on the same label.
void setInitialPatientHints(QWidget *root)
{
    findControl<QLabel>(root, "lPaciens_Gyoker")
        ->setToolTip(QStringLiteral("A gyökérkezelésre bármikor sor kerülhet, az már nem befolyásolja "
                                    "\r\nnegatívan az I01 indikátor eredményét, mert a fog tömése túl régen "
                                    "\r\n(több mint 24 hónapja) történt."));
    findControl<QLabel>(root, "lPaciens_Huzas")
        ->setToolTip(QStringLiteral("A fogeltávolításra bármikor sor kerülhet, az már nem befolyásolja "
                                    "\r\nnegatívan az I02 indikátor eredményét, mert a fog tömése túl régen "
                                    "\r\n(több mint 24 hónapja) történt."));
    findControl<QLabel>(root, "lPaciens_Fogko")
        ->setToolTip(QStringLiteral("Ha a fogkő-eltávolításra a megadott időpontig sor kerül, \r\naz "
                                    "pozitívan befolyásolja az I03 indikátor eredményét."));
    findControl<QLabel>(root, "lPaciens_Szures")
        ->setToolTip(QStringLiteral("A szűrővizsgálat elvégzése nem befolyásolja az I04 indikátor\r\n"
                                    "eredményét, mert a legutolsó szűrővizsgálat túl régen \r\n(több "
                                    "mint 12 hónapja) történt."));
}

PatientPage::PatientPage(QWidget *root, BackgroundConnection *background, std::function<bool()> groupSelected,
                         QObject *parent)
    : QObject(parent ? parent : root), m_groupSelected(std::move(groupSelected)), m_background(background),
      m_groups(root->findChild<QComboBox *>(QStringLiteral("cbCsoportok"))),
      eTAJ(findControl<QLineEdit>(root, "eTAJ")), ePaciensNev(findControl<QLineEdit>(root, "ePaciensNev")),
      cbFog(findControl<QComboBox>(root, "cbFog")),
      lPaciens_FogkoCimke(findControl<QLabel>(root, "lPaciens_FogkoCimke")),
      lPaciens_Gyoker(findControl<QLabel>(root, "lPaciens_Gyoker")),
      lPaciens_Gyoker_Viszonyitas(findControl<QLabel>(root, "lPaciens_Gyoker_Viszonyitas")),
      lPaciens_Huzas(findControl<QLabel>(root, "lPaciens_Huzas")),
      lPaciens_Huzas_Viszonyitas(findControl<QLabel>(root, "lPaciens_Huzas_Viszonyitas")),
      lPaciens_Fogko(findControl<QLabel>(root, "lPaciens_Fogko")),
      lPaciens_Fogko_Viszonyitas(findControl<QLabel>(root, "lPaciens_Fogko_Viszonyitas")),
      lPaciens_Szures(findControl<QLabel>(root, "lPaciens_Szures")),
      lPaciens_Szures_Viszonyitas(findControl<QLabel>(root, "lPaciens_Szures_Viszonyitas"))
{
    // Room for a pasted TAJ with its blanks: the validator keeps the nine digits.
    eTAJ->setMaxLength(32);
    eTAJ->setValidator(new TajValidator(eTAJ));
    ePaciensNev->setReadOnly(true);

    cbFog->setEditable(false);
    cbFog->setMaxVisibleItems(12);
    cbFog->blockSignals(true);
    cbFog->clear();
    cbFog->addItems(toothNumbers());
    cbFog->setCurrentIndex(-1);
    cbFog->blockSignals(false);

    connect(eTAJ, &QLineEdit::textChanged, this, &PatientPage::eTAJChange);
    // Leaving the edit for another control of the window runs the lookup
    // again; a dialog taking the focus for a while does not.
    connect(qApp, &QApplication::focusChanged, this, [this](QWidget *old, QWidget *now) {
        if (old == eTAJ && now && now->window() == eTAJ->window())
            LookUpPatient();
    });
    connect(cbFog, &QComboBox::currentIndexChanged, this, &PatientPage::cbFogChange);
    connect(findControl<TClickLabel>(root, "imgPaciensFrissites"), &TClickLabel::clicked, this,
            &PatientPage::imgPaciensFrissitesClick);
}

PatientPage::~PatientPage()
{
    if (m_pending > 0)
        QGuiApplication::restoreOverrideCursor();
}

void PatientPage::runQueries(const int &generation, Work work, std::function<void()> then)
{
    if (m_pending++ == 0)
        QGuiApplication::setOverrideCursor(QCursor(Qt::BusyCursor));
    const int asked = generation;
    const QPointer<PatientPage> alive(this);
    const auto done = [this, alive, &generation, asked, then](std::exception_ptr error) {
        if (!alive)
            return;
        // An answer to an older request is dropped: the user has asked something newer.
        if (generation == asked && !error)
            then();
        else if (generation == asked)
            reportFailure(error);
        arrived(); // after then(), which may ask the next query
    };
    m_background->run(programConnectString(), std::move(work), done);
}

void PatientPage::arrived()
{
    if (--m_pending > 0)
        return;
    QGuiApplication::restoreOverrideCursor();
    emit settled();
}

// A callback given to the constructor takes precedence over the combo box. With neither, no group
// counts as selected.
bool PatientPage::groupSelected() const
{
    if (m_groupSelected)
        return m_groupSelected();
    return m_groups && m_groups->currentIndex() >= 0;
}

// LookUpPatient fills only the prevention rows, so the tooth rows need the second call. It does
// nothing when no patient was found or no tooth is chosen.
void PatientPage::imgPaciensFrissitesClick()
{
    LookUpPatient();
    // Without a group the lookup has already said so; once is enough.
    if (!groupSelected())
        return;
    AdviseRootCanalAndExtraction();
}

void PatientPage::LookUpPatient()
{
    ++m_patientGeneration;
    ++m_toothGeneration;
    const QString taj = eTAJ->text();
    ePaciensNev->setPlaceholderText(QString());
    if (taj.size() != TajDigits) {
        showName(QString());
        if (!taj.isEmpty())
            ePaciensNev->setPlaceholderText(DigitsMissingText.arg(TajDigits - taj.size()));
        clearRows();
        return;
    }
    if (!groupSelected()) {
        MessageBox::warning(NoGroupTitle, NoGroupText);
        return;
    }

    auto name = std::make_shared<QString>();
    runQueries(
        m_patientGeneration, [taj, name](TUniQuery *slot) { *name = queryPatientName(slot, taj); },
        [this, taj, name] {
            showName(*name);
            if (name->isEmpty()) {
                // Nothing of the previous patient may stay, nor look like this one's.
                ePaciensNev->setPlaceholderText(NoSuchPatientText);
                clearRows();
                lPaciens_FogkoCimke->setText(NeutralTreatmentCaption);
                return;
            }
            auto birthDate = std::make_shared<QString>();
            runQueries(
                m_patientGeneration,
                [taj, birthDate](TUniQuery *slot) { *birthDate = queryBirthDate(slot, taj); },
                [this, birthDate] {
                    if (birthDate->isEmpty())
                        return;
                    try {
                        PatientAgeClass = ageClassOf(*birthDate, Clock::today());
                    } catch (const DateConversionError &e) {
                        reportConversion(e);
                        return;
                    }
                    ShowAgeClassCaption();
                    AdvisePrevention();
                });
        });
}

void PatientPage::showName(const QString &name)
{
    // A long name shows its start, where the family name is; the hint holds all of it.
    ePaciensNev->setText(name);
    ePaciensNev->setCursorPosition(0);
    ePaciensNev->setToolTip(name);
}

// Taking the tooth away emits currentIndexChanged when one was chosen. The tooth advice returns at
// once for an index below 0.
void PatientPage::clearRows()
{
    cbFog->setCurrentIndex(-1);
    for (QLabel *l :
         {lPaciens_Gyoker, lPaciens_Gyoker_Viszonyitas, lPaciens_Huzas, lPaciens_Huzas_Viszonyitas,
          lPaciens_Fogko, lPaciens_Fogko_Viszonyitas, lPaciens_Szures, lPaciens_Szures_Viszonyitas})
        l->clear();
}

void PatientPage::ShowAgeClassCaption()
{
    const QString caption = ageClassCaption(PatientAgeClass);
    if (!caption.isEmpty())
        lPaciens_FogkoCimke->setText(caption);
}

void PatientPage::AdviseRootCanalAndExtraction()
{
    ++m_toothGeneration;
    if (ePaciensNev->text().isEmpty() || cbFog->currentIndex() < 0)
        return;
    if (!groupSelected()) {
        MessageBox::warning(NoGroupTitle, NoGroupText);
        return;
    }
    const QString tooth = cbFog->currentText();
    const Selection &sel = Selection::current();
    const QString codes = sel.GroupCodeList(), taj = eTAJ->text();
    const int quadrants = sel.QuadrantOrder();
    auto records = std::make_shared<ToothRecords>();
    runQueries(
        m_toothGeneration,
        [=](TUniQuery *slot) { *records = queryToothRecords(slot, codes, taj, tooth, quadrants); },
        [this, tooth, records] {
            try {
                const ToothAdvice advice = rootCanalAndExtractionAdvice(tooth, *records, Clock::today());
                writeRow(lPaciens_Gyoker, lPaciens_Gyoker_Viszonyitas, advice.rootCanal);
                writeRow(lPaciens_Huzas, lPaciens_Huzas_Viszonyitas, advice.extraction);
            } catch (const DateConversionError &e) {
                reportConversion(e);
            }
        });
}

void PatientPage::AdvisePrevention()
{
    if (ePaciensNev->text().isEmpty())
        return;
    const QDate today = Clock::today();
    const int ageClass = PatientAgeClass;
    const QString codes = Selection::current().GroupCodeList(), taj = eTAJ->text();
    auto records = std::make_shared<PreventionRecords>();
    runQueries(
        m_patientGeneration,
        [=](TUniQuery *slot) { *records = queryPreventionRecords(slot, ageClass, codes, taj, today); },
        [this, ageClass, today, records] {
            try {
                const AdviceRow row3 = treatmentAdvice(ageClass, records->treatment, today).row;
                SetAdviceRow(3, row3.reference, row3.caption, row3.hint);
                const AdviceRow row4 = screeningAdvice(ageClass, *records, today).row;
                SetAdviceRow(4, row4.reference, row4.caption, row4.hint);
            } catch (const DateConversionError &e) {
                reportConversion(e);
            }
        });
}

// Takes the reference before the caption, while AdviceRow holds the caption first; the braces
// below swap them. Row numbers other than 3 and 4 are ignored.
void PatientPage::SetAdviceRow(int row, const QString &reference, const QString &caption, const QString &hint)
{
    if (row == 3)
        writeRow(lPaciens_Fogko, lPaciens_Fogko_Viszonyitas, {caption, reference, hint});
    else if (row == 4)
        writeRow(lPaciens_Szures, lPaciens_Szures_Viszonyitas, {caption, reference, hint});
}

void PatientPage::writeRow(QLabel *value, QLabel *reference, const AdviceRow &row)
{
    reference->setText(row.reference);
    value->setText(row.caption);
    value->setToolTip(row.hint);
}
