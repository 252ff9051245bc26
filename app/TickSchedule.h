// TickSchedule: when a pane's periodic tick is due. Ticks are handed out
// only from the idle step of the event loop (nothing left to paint, no input
// waiting), never from the timer itself: a timer of the toolkit outranks its
// own painting, so a frame that takes longer than the period would otherwise
// hold off every menu, dialog and exposed area. Between two ticks at least
// about one period passes; ticks missed while the loop was busy are not made
// up. Ticks fall on multiples of the period (a tick a little late keeps its
// place), so that the panes' tickers fall due together and wake the loop
// once, not once each. The toolkit lays out and paints a resized window over several of its own
// frames with idle gaps between them; a tick waits until the window has
// had no size or paint event for one period, so that no 3-D frame lands in
// such a gap.
//
// Besides the periodic ticks, one tick can be asked for on its own, also
// while they are stopped (RequestOnce): a window that lost its pixels needs
// one frame, not a running loop. It too waits for the toolkit to be quiet.
//
// Owned by the pane's ticker (IdleTicker). Times are milliseconds of a steady
// clock, passed in so that tests can drive it.
#pragma once

#include <cstdint>
#include <limits>

class TickSchedule {
public:
  // Starts (or restarts) the ticks: the first is due about one period after
  // nowMs.
  void Start(int periodMs, int64_t nowMs);
  void Stop() { m_bRunning = false; }
  bool IsRunning() const { return m_bRunning; }

  // Asks for one tick at nowMs or later, once the toolkit has had no size or
  // paint event for quietMs (before or after nowMs). Requests made before
  // that tick is taken are served by it.
  void RequestOnce(int quietMs, int64_t nowMs);

  // The loop is idle at nowMs. True when a tick is due; the next periodic
  // one is then due about one period after nowMs.
  bool TakeTick(int64_t nowMs);
  // Milliseconds until the next tick is due (0 when it is due); -1 when the
  // ticks are stopped and none was asked for.
  int64_t WaitMs(int64_t nowMs) const;

  // The toolkit sized or painted a window at nowMs: no tick before one
  // period (for an asked-for tick: its quiet time) has passed without
  // another.
  void NoteToolkitActivity(int64_t nowMs);

private:
  // The first multiple of the period at least two thirds of a period after
  // nowMs.
  int64_t NextGridTime(int64_t nowMs) const;

  bool m_bRunning = false;
  int m_periodMs = 0;
  int64_t m_dueMs = 0;
  // The asked-for tick.
  bool m_bRequested = false;
  int m_quietMs = 0;
  int64_t m_requestDueMs = 0;
  // The toolkit's last size or paint event; far in the past before any.
  int64_t m_lastActivityMs = std::numeric_limits<int64_t>::min() / 2;
};
