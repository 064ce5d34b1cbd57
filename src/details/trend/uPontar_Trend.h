#pragma once

// The trend window: the current group's I01–I04 month by month up to the
// chosen month, drawn as the months arrive from TrendComputer.

#include "indicators/trend/TrendComputer.h"

#include <QColor>
#include <QMap>
#include <QWidget>
#include <functional>

class QAbstractAxis;
class QChart;
class QChartView;
class QLineSeries;
class QValueAxis;
class QComboBox;
class QLabel;
class QPushButton;

class TfrmTrend : public QWidget
{
    Q_OBJECT
public:
    explicit TfrmTrend(QWidget *parent = nullptr);
    ~TfrmTrend() override;

    // What the trend shows: the group, the last month and the host database.
    struct Request
    {
        QString connectString;
        IndicatorContext ctx;
        int year = 0;
        int month = 0;
    };
    void setRequest(const Request &request);
    const Request &request() const { return m_request; }

    // Saves the two charts (.png, or .pdf) or the months' figures (.csv,
    // .xlsx); false when the file could not be written.
    bool saveCharts(const QString &path);
    bool exportFigures(const QString &path);

    // The months arrived so far, oldest first, and whether all are drawn.
    QVector<MonthFigures> months() const;
    bool complete() const;
    TrendComputer *computer() const { return m_computer; }

    // Asks for a file name to save to, proposing one; tests replace it.
    using SaveFileRunner = std::function<QString(QWidget *parent, const QString &caption,
                                                 const QString &proposed, const QString &filter)>;
    static SaveFileRunner saveFileRunner;

    // The choices of cbIdoszak in months; 0 is "2021 óta".
    static const QVector<int> &periodChoices();
    // "Trend_2026_06_12_honap", "Trend_2026_06_2021_ota": the file name offered.
    QString fileStem() const;

private:
    void cbIdoszakChange();
    void btnMentesClick();
    void btnExportClick();
    void start();
    void monthReady(const MonthFigures &f);
    void redraw(); // the empty frame of the wanted months, then what has arrived
    void drawArrived();
    void showState();

    Request m_request;
    TrendComputer *m_computer;
    QVector<TrendMonth> m_wanted;
    QMap<int, MonthFigures> m_arrived; // by year × 12 + month
    QString m_error;
    int m_drawn = 0; // months in the charts as they stand

    // One indicator's line: broken into runs where a month has no point.
    struct Line
    {
        TrendSeries series;
        QString name;
        QColor color;
        QVector<QLineSeries *> runs;
    };
    struct Plot
    {
        QChart *chart = nullptr;
        QAbstractAxis *x = nullptr;
        QValueAxis *y = nullptr;
        bool targets = false;
        QVector<Line> lines;
    };
    Plot m_plot12;
    Plot m_plot34;
    bool m_redrawPending = false;

    QComboBox *cbIdoszak;
    QLabel *lAllapot;
    QPushButton *btnMentes;
    QPushButton *btnExport;
    QChartView *chartIndikator12;
    QChartView *chartFogkoSzures;
    QWidget *pCharts;
};

// Puts the main window's "Trend" button to work: it opens the trend of the
// selection's group and month, and the window follows the selection's group
// and period while it is open.
class QPushButton;
void attachTrend(QWidget *mainWindow, QPushButton *button);
TfrmTrend *attachedTrendWindow(); // the window attachTrend made, or nullptr
