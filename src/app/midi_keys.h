#pragma once

#include <QObject>
#include <QStringList>

#include <cstdint>
#include <memory>

class QSocketNotifier;
class QTimer;
class TMidiInput;
class TToneOutput;

// MIDI keyboards for the window: the input while it is turned on, woken on
// the UI thread by its eventfd. Each played key is announced while the
// tones of the output it is given are stamped with the time of the graph
// cycle that carried it.
class TMidiKeys : public QObject {
    Q_OBJECT
public:
    explicit TMidiKeys(TToneOutput &tones, QObject *parent = nullptr);
    ~TMidiKeys() override;

    // Off drops the input: its port and links leave the graph.
    void SetEnabled(bool on);
    bool Enabled() const { return FInput != nullptr || FServerAbsent; }
    // On, but no PipeWire server answered.
    bool NoServer() const;
    // The linked sources, by name; none while off.
    QStringList Sources() const;
    int EventsSeen() const;

signals:
    // Emitted inside a TToneStamp: what a slot sounds is placed by the note's time.
    void KeyPlayed(std::uint8_t key);
    void SourcesChanged();

private:
    void Wake();
    void Open();
    void Close();
    // Asks a server that went away again later; see FRetry.
    void WatchServer();

    TToneOutput &FTones;
    std::unique_ptr<TMidiInput> FInput;
    QSocketNotifier *FNotifier = nullptr;
    // A server that was there and went away (restarted, say) is asked again
    // once a second until it answers; one that never answered is not.
    QTimer *FRetry = nullptr;
    bool FHadServer = false;
    // On, with no PipeWire server listening when it was turned on: there is
    // no input then, whose library would only learn as much at the cost of
    // its modules, its configuration and two threads.
    bool FServerAbsent = false;
};
