// How long an edited document waits before it is analysed. Waiting saves the analyses that
// the next keystroke would make stale; it is worth no more than half an analysis of the
// document (a longer wait costs more than the work it may save), nor longer than the user's
// usual gap between keystrokes with a margin (by then they have stopped typing). A save or an
// opened document does not wait.
#ifndef VELTRO_LSP_PAUSE_H
#define VELTRO_LSP_PAUSE_H

class TypingPause {
public:
    // An edit came at `now` (seconds).
    void Edited(double now);
    // An analysis of the document took `seconds`.
    void Analysed(double seconds);
    // The pause after an edit, in seconds; `fixedMs` >= 0 is the user's own.
    double Seconds(int fixedMs) const;

private:
    double lastEdit_ = -1;
    double gap_ = -1;       // the usual gap between keystrokes; -1: not seen typing yet
    double analysis_ = -1;  // how long an analysis of the document takes; -1: none done yet
};

#endif
