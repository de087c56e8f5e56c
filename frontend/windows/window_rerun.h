// One run of the analysis with its messages, shared by the main window's run and the
// re-analysis offered after a save in the source viewer, and the notice that tells the open
// result windows to show the new result.
#ifndef VELTRO_WINDOW_RERUN_H
#define VELTRO_WINDOW_RERUN_H

#include <QByteArray>
#include <QObject>
#include <QString>

class BusyPointer;
class Settings;

// The run after its question is answered: copy, call with the request of `settings`, status.
// Restores `busy` before any message. True when the result is ready: status 0 and the copies
// deleted; otherwise the copy, status or cleanup message has been shown.
bool AnalyseAndReport(Settings& settings, const QByteArray& folder, const QByteArray& fileName, BusyPointer& busy);

// After a save: asks whether to analyse SourceFilePath again and, on OK, does; a ready
// result is announced through ResultNotifier.
void OfferReanalysis(Settings& settings);

class ResultNotifier : public QObject {
    Q_OBJECT
public:
    static ResultNotifier* Instance();

signals:
    // A new result is in the settings' Request and the result file: summary, detail and viewer refresh.
    void ResultChanged();
};

#endif
