#include "details/trend/uPontar_Trend.h"

#include "data/platform/Clock.h"
#include "data/uPontar_Adat.h"
#include "data/uPontar_Global.h"
#include "details/ListExport.h"
#include "indicators/Selection.h"
#include "lists/TableExport.h"
#include "lists/TrendExport.h"

#include <QCategoryAxis>
#include <QChart>
#include <QChartView>
#include <QComboBox>
#include <QCursor>
#include <QDir>
#include <QFileDialog>
#include <QFontMetrics>
#include <QHBoxLayout>
#include <QImage>
#include <QLabel>
#include <QLegendMarker>
#include <QLineSeries>
#include <QPainter>
#include <QPdfWriter>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QShortcut>
#include <QTimer>
#include <QToolTip>
#include <QVBoxLayout>
#include <QValueAxis>
#include <cmath>

namespace {

const QString Caption = QStringLiteral("Trend");
const QString PeriodCaption = QStringLiteral("Időszak");
const QString SinceText = QStringLiteral("2021 óta");
const QString MonthsText = QStringLiteral("%1 hónap");
const QString SaveText = QStringLiteral("Mentés képként...");
const QString ExportText = QStringLiteral("Exportálás...");
const QString SaveCaption = QStringLiteral("Grafikon mentése");
const QString SaveFilter = QStringLiteral("PNG kép (*.png);;PDF dokumentum (*.pdf)");
const QString ExportCaption = QStringLiteral("Havi adatok exportálása");
const QString ExportFilter = QStringLiteral("CSV fájl (*.csv);;Excel munkafüzet (*.xlsx)");
const QString CountingText = QStringLiteral("Számolás: %1 / %2 hónap");
const QString ErrorText = QStringLiteral("Hiba: %1");
const QString Chart12Title = QStringLiteral("I01 gyökérkezelés és I02 fogeltávolítás a tömött fogakon");
const QString Chart34Adult = QStringLiteral("I03 fogkő-eltávolítás és I04 szűrővizsgálat (18 év felett)");
const QString Chart34Child = QStringLiteral("I03 barázdazárás és I04 szűrővizsgálat (18 év alatt)");
const QString PercentAxis = QStringLiteral("Arány (%)");

// Where a saved file went, as the details window's lists say it.
QString savedText(const QString &path)
{
    return QStringLiteral("Mentve %1-kor: %2")
        .arg(Clock::now().toString(QStringLiteral("HH:mm")), QDir::toNativeSeparators(path));
}

// Numbers the months without a gap at the turn of the year, as the key of m_arrived: December 2023
// is 24287, January 2024 is 24288.
int monthIndex(int year, int month)
{
    return year * 12 + month - 1;
}

// The smallest of a few round tops that leaves the highest point room.
int niceTop(double highest)
{
    // The factor leaves a tenth of headroom: 18 needs 19.8 and gets 20, 19 needs 20.9 and gets 25.
    // No data (0) gives 5, and anything above about 45 gets the full 100.
    for (const int top : {5, 10, 20, 25, 50})
        if (highest * 1.1 <= top)
            return top;
    return 100;
}

// The radius of a point's marker: smaller where years of months stand close.
qreal markerSize(int months)
{
    return months > 24 ? 4 : 6;
}

// Labels from 0 to top in five steps, with room beyond both ends for the
// markers of a point at 0 or at the top, which are otherwise cut in half.
void setPercentRange(QValueAxis *y, int top)
{
    const double room = top * 0.06;
    y->setTickType(QValueAxis::TicksDynamic);
    y->setTickAnchor(0);
    y->setTickInterval(top / 5.0);
    y->setRange(-room, top + room);
}

// The chart has no parent: it belongs to the caller until a view's setChart takes it over.
QChart *newChart(const QString &title)
{
    auto *chart = new QChart;
    chart->setTitle(title);
    QFont f = chart->titleFont();
    f.setBold(true);
    chart->setTitleFont(f);
    chart->legend()->setAlignment(Qt::AlignBottom);
    chart->setMargins(QMargins(4, 4, 4, 4));
    chart->setBackgroundRoundness(0);
    return chart;
}

} // namespace

// Both save buttons get their path through this replaceable function; an empty result means that
// nothing was chosen.
TfrmTrend::SaveFileRunner TfrmTrend::saveFileRunner = [](QWidget *parent, const QString &caption,
                                                         const QString &proposed, const QString &filter) {
    return QFileDialog::getSaveFileName(parent, caption, proposed, filter);
};

// The position here is also the index in the combo box, so start() and fileStem() look the period
// up by currentIndex. 0 stands for the open-ended choice, "2021 óta".
const QVector<int> &TfrmTrend::periodChoices()
{
    static const QVector<int> choices = {6, 12, 24, 0};
    return choices;
}

TfrmTrend::TfrmTrend(QWidget *parent) : QWidget(parent, Qt::Window), m_computer(new TrendComputer(this))
{
    setObjectName(QStringLiteral("frmTrend"));
    setWindowTitle(Caption);
    resize(920, 720);
    // Closing the main window ends the program even while this one is open.
    setAttribute(Qt::WA_QuitOnClose, false);

    auto *periodLabel = new QLabel(PeriodCaption, this);
    periodLabel->setObjectName(QStringLiteral("lIdoszakCimke"));
    cbIdoszak = new QComboBox(this);
    cbIdoszak->setObjectName(QStringLiteral("cbIdoszak"));
    for (const int months : periodChoices())
        cbIdoszak->addItem(months > 0 ? MonthsText.arg(months) : SinceText);
    cbIdoszak->setCurrentIndex(1);
    periodLabel->setBuddy(cbIdoszak);
    lAllapot = new QLabel(this);
    lAllapot->setObjectName(QStringLiteral("lAllapot"));
    btnMentes = new QPushButton(SaveText, this);
    btnMentes->setObjectName(QStringLiteral("btnMentes"));
    btnExport = new QPushButton(ExportText, this);
    btnExport->setObjectName(QStringLiteral("btnExport"));

    pCharts = new QWidget(this);
    pCharts->setObjectName(QStringLiteral("pCharts"));
    chartIndikator12 = new QChartView(pCharts);
    chartIndikator12->setObjectName(QStringLiteral("chartIndikator12"));
    chartFogkoSzures = new QChartView(pCharts);
    chartFogkoSzures->setObjectName(QStringLiteral("chartFogkoSzures"));
    for (QChartView *v : {chartIndikator12, chartFogkoSzures}) {
        v->setRenderHint(QPainter::Antialiasing);
        // A point's marker reaches past the series' own area; partial updates
        // left pieces of old markers behind that no saved picture showed.
        v->setViewportUpdateMode(QGraphicsView::FullViewportUpdate);
        // A view starts with a chart of its own, which setChart lets go of.
        QChart *own = v->chart();
        v->setChart(newChart(QString()));
        delete own;
    }
    auto *charts = new QVBoxLayout(pCharts);
    charts->setContentsMargins(0, 0, 0, 0);
    // Equal shares, so that both charts take their room back after a resize.
    charts->addWidget(chartIndikator12, 1);
    charts->addWidget(chartFogkoSzures, 1);

    auto *top = new QHBoxLayout;
    top->addWidget(periodLabel);
    top->addWidget(cbIdoszak);
    top->addSpacing(12);
    top->addWidget(lAllapot, 1);
    top->addWidget(btnMentes);
    top->addWidget(btnExport);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(pCharts, 1);

    auto *esc = new QShortcut(QKeySequence(Qt::Key_Escape), this);
    esc->setContext(Qt::WindowShortcut);
    connect(esc, &QShortcut::activated, this, &QWidget::close);

    connect(cbIdoszak, &QComboBox::currentIndexChanged, this, &TfrmTrend::cbIdoszakChange);
    connect(btnMentes, &QPushButton::clicked, this, &TfrmTrend::btnMentesClick);
    connect(btnExport, &QPushButton::clicked, this, &TfrmTrend::btnExportClick);
    connect(m_computer, &TrendComputer::monthReady, this, &TfrmTrend::monthReady);
    connect(m_computer, &TrendComputer::finished, this, &TfrmTrend::showState);
    connect(m_computer, &TrendComputer::failed, this, [this](const QString &message) {
        m_error = message;
        showState();
    });
}

TfrmTrend::~TfrmTrend() = default;

void TfrmTrend::setRequest(const Request &request)
{
    m_request = request;
    start();
}

void TfrmTrend::cbIdoszakChange()
{
    start();
}

void TfrmTrend::start()
{
    m_error.clear();
    // The key of m_arrived is the month alone, without group or connection, so figures left from
    // the previous request would pass for those of the new one.
    m_arrived.clear();
    // With no valid year there is nothing to compute: the running work is cancelled and the charts
    // become empty frames.
    if (m_request.year <= 0) {
        m_wanted.clear();
        m_computer->cancel();
        redraw();
        return;
    }
    // Must come before redraw(), which takes the x axis from m_wanted. The 12 is used only when
    // the combo box has no valid index.
    m_wanted =
        trendMonths(m_request.year, m_request.month, periodChoices().value(cbIdoszak->currentIndex(), 12));
    redraw(); // the empty frame of the new months at once
    m_computer->request(m_request.connectString, m_request.ctx, m_wanted);
    showState();
}

void TfrmTrend::monthReady(const MonthFigures &f)
{
    m_arrived.insert(monthIndex(f.year, f.month), f);
    // Months that come together are drawn together.
    if (m_redrawPending)
        return;
    m_redrawPending = true;
    // Zero delay runs this once the events already waiting are handled, so a burst of months costs
    // one drawing. The flag falls first, because complete(), asked by showState(), is false while
    // it is up. If start() ran in between, the new request's months are drawn.
    QTimer::singleShot(0, this, [this] {
        m_redrawPending = false;
        drawArrived();
        showState();
    });
}

// Walks m_wanted, so the result is in its order whatever order the months arrived in; those still
// awaited are left out and the list is then shorter.
QVector<MonthFigures> TfrmTrend::months() const
{
    QVector<MonthFigures> out;
    for (const TrendMonth &m : m_wanted) {
        const auto it = m_arrived.constFind(monthIndex(m.year, m.month));
        if (it != m_arrived.constEnd())
            out.append(*it);
    }
    return out;
}

// With 12 months wanted and the last one just in, months() already has 12 but m_drawn is still 11,
// so a picture saved now would lack it.
bool TfrmTrend::complete() const
{
    // Arrived is not yet drawn: the last months wait for the coalesced redraw.
    return !m_wanted.isEmpty() && !m_redrawPending && m_drawn == m_wanted.size() &&
           months().size() == m_wanted.size();
}

// An error goes before everything else, then the finished range, then the count. The computer's
// finished signal can come before the last drawing; the count then stays until the timer calls
// this again.
void TfrmTrend::showState()
{
    if (!m_error.isEmpty())
        lAllapot->setText(ErrorText.arg(m_error));
    else if (m_wanted.isEmpty() || complete())
        lAllapot->setText(m_wanted.isEmpty() ? QString()
                                             : QStringLiteral("%1 – %2").arg(
                                                   monthText(m_wanted.first().year, m_wanted.first().month),
                                                   monthText(m_wanted.last().year, m_wanted.last().month)));
    else
        lAllapot->setText(CountingText.arg(months().size()).arg(m_wanted.size()));
    btnMentes->setEnabled(complete());
    btnExport->setEnabled(complete());
}

void TfrmTrend::redraw()
{
    const int n = int(m_wanted.size());
    const bool adult = m_request.ctx.groupType == 1;
    const auto frame = [&](Plot &plot, QChartView *view, const QString &title, QVector<Line> lines,
                           bool targets) {
        QChart *chart = newChart(title);

        auto *x = new QCategoryAxis;
        x->setLabelsPosition(QCategoryAxis::AxisLabelsPositionOnValue);
        // Half a month each side, and more where many months leave a marker
        // of the first or last month less than that.
        const double pad = std::max(0.5, n / 60.0);
        x->setRange(-pad, std::max(n, 1) - 1 + pad);
        const int step = n <= 12 ? 1 : n <= 24 ? 3 : n <= 48 ? 6 : 12;
        QVector<int> labelled; // the chosen month always among them
        for (int i = n - 1; i >= 0; i -= step)
            labelled.prepend(i);
        for (const int i : labelled) { // a category axis takes its labels in rising order
            const TrendMonth &m = m_wanted[i];
            // Twelve labels have room for the month only; the axis title names the years.
            x->append(n > 12 ? QStringLiteral("%1. %2").arg(m.year).arg(monthAbbreviation(m.month))
                             : monthAbbreviation(m.month),
                      i);
        }
        x->setGridLineVisible(false);
        if (n > 0)
            x->setTitleText(
                QStringLiteral("%1 – %2").arg(monthText(m_wanted.first().year, m_wanted.first().month),
                                              monthText(m_wanted.last().year, m_wanted.last().month)));
        auto *y = new QValueAxis;
        y->setTitleText(PercentAxis);
        y->setLabelFormat(QStringLiteral("%d"));
        chart->addAxis(x, Qt::AlignBottom);
        chart->addAxis(y, Qt::AlignLeft);
        if (targets) {
            // Eleven labels do not fit the default height and become "…";
            // six labelled lines with one between them keep the tens.
            setPercentRange(y, 100);
            y->setMinorTickCount(1);
            for (const auto &[percent, name, color] :
                 {std::tuple{80, QStringLiteral("80% (1 pont)"), QColor(0xe6, 0x7e, 0x22)},
                  std::tuple{90, QStringLiteral("90% (2 pont)"), QColor(0x27, 0xae, 0x60)}}) {
                auto *line = new QLineSeries;
                line->setName(name);
                line->setPen(QPen(color, 2, Qt::DashLine));
                line->append(-pad, percent);
                line->append(std::max(n, 1) - 1 + pad, percent);
                chart->addSeries(line);
                line->attachAxis(x);
                line->attachAxis(y);
            }
        } else {
            setPercentRange(y, niceTop(0));
        }
        // The last month's label is centred on its point at the right end.
        if (!labelled.isEmpty()) {
            const QString last = x->categoriesLabels().constLast();
            const int half = QFontMetrics(x->labelsFont()).horizontalAdvance(last) / 2;
            chart->setMargins(QMargins(4, 4, std::max(4, half + 4), 4));
        }
        plot = Plot{chart, x, y, targets, std::move(lines)};
        QChart *old = view->chart();
        view->setChart(chart);
        delete old;
    };

    frame(m_plot12, chartIndikator12, Chart12Title,
          {{TrendSeries::RootCanal, QStringLiteral("I01 gyökérkezelés"), QColor(0x1f, 0x77, 0xb4), {}},
           {TrendSeries::Extraction, QStringLiteral("I02 fogeltávolítás"), QColor(0xc0, 0x39, 0x2b), {}}},
          false);
    frame(m_plot34, chartFogkoSzures, adult ? Chart34Adult : Chart34Child,
          {{TrendSeries::I03,
            adult ? QStringLiteral("I03 fogkő-eltávolítás") : QStringLiteral("I03 barázdazárás"),
            QColor(0x1f, 0x77, 0xb4),
            {}},
           {TrendSeries::I04, QStringLiteral("I04 szűrővizsgálat"), QColor(0x8e, 0x44, 0xad), {}}},
          true);
    m_drawn = 0;
    drawArrived();
}

// Rebuilding the charts for every batch of months kept the user-interface thread
// busy too long; the frame stays and only the lines' points change.
void TfrmTrend::drawArrived()
{
    m_drawn = int(m_arrived.size());
    const int n = int(m_wanted.size());
    for (Plot *plot : {&m_plot12, &m_plot34}) {
        double highest = 0;
        for (Line &line : plot->lines) {
            QVector<QList<QPointF>> runs; // a gap, not a line across it
            bool inRun = false;
            for (int i = 0; i < n; ++i) {
                const auto it = m_arrived.constFind(monthIndex(m_wanted[i].year, m_wanted[i].month));
                const TrendPoint p = it == m_arrived.constEnd() ? TrendPoint() : pointOf(*it, line.series);
                if (!p.shown) {
                    inRun = false;
                    continue;
                }
                highest = std::max(highest, p.percent);
                if (!inRun)
                    runs.append(QList<QPointF>());
                inRun = true;
                runs.last().append(QPointF(i, p.percent));
            }
            while (line.runs.size() > runs.size()) {
                QLineSeries *extra = line.runs.takeLast();
                plot->chart->removeSeries(extra);
                delete extra;
            }
            for (int k = 0; k < runs.size(); ++k) {
                if (k == line.runs.size()) {
                    auto *run = new QLineSeries;
                    run->setName(line.name);
                    run->setPen(QPen(line.color, 2));
                    run->setPointsVisible(true);
                    run->setMarkerSize(markerSize(n));
                    plot->chart->addSeries(run);
                    run->attachAxis(plot->x);
                    run->attachAxis(plot->y);
                    const TrendSeries series = line.series;
                    connect(run, &QXYSeries::hovered, this, [this, series](const QPointF &at, bool state) {
                        const int i = int(std::lround(at.x()));
                        if (!state || i < 0 || i >= m_wanted.size()) {
                            QToolTip::hideText();
                            return;
                        }
                        const TrendMonth m = m_wanted[i];
                        const auto it = m_arrived.constFind(monthIndex(m.year, m.month));
                        if (it != m_arrived.constEnd())
                            QToolTip::showText(QCursor::pos(),
                                               pointToolTip(m.year, m.month, pointOf(*it, series)));
                    });
                    for (QLegendMarker *marker : plot->chart->legend()->markers(run))
                        marker->setVisible(k == 0); // one legend entry a line
                    line.runs.append(run);
                }
                if (line.runs[k]->points() != runs[k])
                    line.runs[k]->replace(runs[k]);
            }
        }
        if (!plot->targets)
            setPercentRange(plot->y, niceTop(highest));
    }
}

// Saves the charts at their present size in the window: ".pdf" in any case of letters gives a PDF,
// any other name a PNG. False when the target is refused or the writing fails.
bool TfrmTrend::saveCharts(const QString &path)
{
    // Never over the practice's database, a device or a pipe.
    if (!TableExport::targetRefusal(path).isEmpty())
        return false;
    if (path.endsWith(QLatin1String(".pdf"), Qt::CaseInsensitive)) {
        QPdfWriter pdf(path);
        pdf.setPageSize(QPageSize(QPageSize::A4));
        pdf.setPageOrientation(QPageLayout::Landscape);
        pdf.setResolution(96);
        pdf.setTitle(Caption);
        QPainter painter;
        if (!painter.begin(&pdf))
            return false;
        // The charts drawn straight onto the PDF lose their legend's colour
        // keys; a picture of three times the screen's pixels keeps them sharp.
        constexpr int Sharpness = 3;
        QImage picture(pCharts->size() * Sharpness, QImage::Format_RGB32);
        // Rendering is then measured in the widget's own units: a 900×600 panel fills the
        // 2700×1800 pixels instead of a corner of them.
        picture.setDevicePixelRatio(Sharpness);
        picture.fill(Qt::white);
        // DrawChildren alone leaves out the panel's own background, so the white fill shows
        // between the charts.
        pCharts->render(&picture, QPoint(), QRegion(), QWidget::DrawChildren);
        const QRect page = painter.viewport();
        // The largest size that keeps the proportions: 900×600 on a page of 1050×800 becomes
        // 1050×700, placed at the top left.
        const QSize fitted = pCharts->size().scaled(page.size(), Qt::KeepAspectRatio);
        painter.drawImage(QRect(page.topLeft(), fitted), picture);
        return painter.end();
    }
    return pCharts->grab().save(path, "PNG");
}

// For March 2024 and 12 months this gives "Trend_2024_03_12_honap"; the padded numbers make the
// files sort by date.
QString TfrmTrend::fileStem() const
{
    const int months = periodChoices().value(cbIdoszak->currentIndex());
    return QStringLiteral("Trend_%1_%2_%3")
        .arg(m_request.year, 4, 10, QLatin1Char('0'))
        .arg(m_request.month, 2, 10, QLatin1Char('0'))
        .arg(months > 0 ? QStringLiteral("%1_honap").arg(months) : QStringLiteral("2021_ota"));
}

// Writes whatever months() holds and does not ask whether all have arrived; the button's enabled
// state is what waits for that.
bool TfrmTrend::exportFigures(const QString &path)
{
    return writeTrendTable(path, trendTableOf(months()));
}

void TfrmTrend::btnMentesClick()
{
    QString path = saveFileRunner(
        this, SaveCaption, QDir(ListExport::defaultFolder()).filePath(fileStem() + QStringLiteral(".png")),
        SaveFilter);
    if (path.isEmpty())
        return;
    ListExport::rememberFolder(path);
    if (!path.endsWith(QLatin1String(".pdf"), Qt::CaseInsensitive) &&
        !path.endsWith(QLatin1String(".png"), Qt::CaseInsensitive))
        path += QStringLiteral(".png");
    lAllapot->setText(saveCharts(path) ? savedText(path)
                                       : ErrorText.arg(QStringLiteral("a fájl nem írható: ") +
                                                       QDir::toNativeSeparators(path)));
}

void TfrmTrend::btnExportClick()
{
    QString path = saveFileRunner(
        this, ExportCaption, QDir(ListExport::defaultFolder()).filePath(fileStem() + QStringLiteral(".csv")),
        ExportFilter);
    if (path.isEmpty())
        return;
    ListExport::rememberFolder(path);
    if (!path.endsWith(QLatin1String(".csv"), Qt::CaseInsensitive) &&
        !path.endsWith(QLatin1String(".xlsx"), Qt::CaseInsensitive))
        path += QStringLiteral(".csv");
    lAllapot->setText(exportFigures(path) ? savedText(path)
                                          : ErrorText.arg(QStringLiteral("a fájl nem írható: ") +
                                                          QDir::toNativeSeparators(path)));
}

// ---------------------------------------------------------------- main window

namespace {
// Becomes null by itself when the window is deleted, so it never points to a dead one.
QPointer<TfrmTrend> trendWindow;
}

// Null until the button has first opened the window, and again once it is deleted.
TfrmTrend *attachedTrendWindow()
{
    return trendWindow.data();
}

void attachTrend(QWidget *mainWindow, QPushButton *button)
{
    const auto current = [] {
        const Selection &sel = Selection::current();
        TfrmTrend::Request r;
        r.connectString = dmAdat->UniConnection->connectString;
        r.ctx = sel.context();
        r.year = sel.year();
        r.month = sel.month();
        return r;
    };
    QObject::connect(button, &QPushButton::clicked, mainWindow, [=] {
        if (!Selection::current().hasGroup())
            return;
        if (!trendWindow) {
            trendWindow = new TfrmTrend;
            QObject::connect(mainWindow, &QObject::destroyed, [] { delete trendWindow.data(); });
        }
        trendWindow->setRequest(current());
        if (!trendWindow->isVisible()) {
            // Over the window it was opened from, whole on that window's screen.
            // Its size as it will be shown: the layout's minimum holds, the frame counts.
            const QSize inner = trendWindow->size().expandedTo(trendWindow->minimumSizeHint());
            QRect at(QPoint(), inner + trendWindow->frameGeometry().size() - trendWindow->size());
            at.moveCenter(mainWindow->frameGeometry().center());
            if (const QScreen *screen = mainWindow->screen()) {
                const QRect room = screen->availableGeometry();
                at.moveLeft(
                    std::clamp(at.left(), room.left(), std::max(room.left(), room.right() - at.width())));
                at.moveTop(
                    std::clamp(at.top(), room.top(), std::max(room.top(), room.bottom() - at.height())));
            }
            trendWindow->move(at.topLeft());
        }
        trendWindow->show();
        trendWindow->raise();
        trendWindow->activateWindow();
    });
    const auto follow = [=] {
        if (trendWindow && trendWindow->isVisible() && Selection::current().hasGroup())
            trendWindow->setRequest(current());
    };
    const Selection *sel = &Selection::current();
    QObject::connect(sel, &Selection::periodChanged, mainWindow, follow);
    QObject::connect(sel, &Selection::groupChanged, mainWindow, follow);
}
