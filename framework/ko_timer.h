#pragma once

#include <cstdint>

// The framework's clock and its two timer channels.
//
// The clock is the host's monotonic clock in microseconds, so a change of
// the system time moves no channel (a stepped clock would end frames early
// or make them count several frames at once). A channel is a start mark on that clock plus a
// tick rate (1,000,000 per second after KoTimerInit, so a tick is one
// microsecond). Channel 0 is the game's general clock, channel 1 the frame
// timer's (started by KoInit). Channels are plain globals of the main thread;
// reading the clock is safe from any thread.
//
// Conversions multiply first and divide last in unsigned 64-bit arithmetic
// (the product wraps modulo 2^64). Functions taking a channel treat a channel
// above 1 as listed at each; the others work on channel 0, and their "1"
// forms on channel 1.

// Microseconds of the monotonic clock: seconds * 1,000,000 + microseconds.
int64_t KoClockUsec();

// Sleeps until KoClockUsec reads at least clockUsec (at once when it already
// does, or while a test source is installed).
void KoClockSleepUntil(int64_t clockUsec);

// Test seam: makes KoClockUsec return source() in place of the monotonic
// clock, so timing can be tested with a clock the test drives. Null restores
// the monotonic clock. Not for the game.
using KoClockSource = int64_t (*)();
void KoClockSetSource(KoClockSource source);

// Rate 1,000,000 and start mark now; returns 1, or 0 (nothing changed) for a
// channel above 1.
int KoTimerInit(uint32_t channel);
int KoTimerInit0();
int KoTimerInit1();

// Start mark = now; returns now. KoTimerResetCh prints "invalid ch" for a
// channel above 1 and changes nothing (it still returns now); KoTimerMark is
// the same without the message and the result.
int64_t KoTimerReset();
int64_t KoTimerReset1();
int64_t KoTimerResetCh(uint32_t channel);
void KoTimerMark(uint32_t channel);

// Ticks since the start mark (now - mark); 0 for a channel above 1.
int64_t KoTimerGetElapsed();
int64_t KoTimerGetElapsed1();
int64_t KoTimerGetElapsedCh(uint32_t channel);

// Ticks per second; 1 for a channel above 1.
uint64_t KoTimerGetRate();
uint64_t KoTimerGetRate1();
uint64_t KoTimerGetRateCh(uint32_t channel);

// ticks * 1,000 / rate and ticks * 1,000,000 / rate.
uint64_t KoTimerTicksToMsec(uint64_t ticks);
uint64_t KoTimerTicksToUsec(uint64_t ticks);
uint64_t KoTimerTicksToMsec1(uint64_t ticks);
uint64_t KoTimerTicksToUsec1(uint64_t ticks);
uint64_t KoTimerTicksToMsecCh(uint32_t channel, uint64_t ticks);
uint64_t KoTimerTicksToUsecCh(uint32_t channel, uint64_t ticks);

// value * rate / 1,000 and value * rate / 1,000,000.
uint64_t KoTimerMsecToTicks(uint64_t msec);
uint64_t KoTimerUsecToTicks(uint64_t usec);
uint64_t KoTimerMsecToTicks1(uint64_t msec);
uint64_t KoTimerUsecToTicks1(uint64_t usec);
uint64_t KoTimerMsecToTicksCh(uint32_t channel, uint64_t msec);
uint64_t KoTimerUsecToTicksCh(uint32_t channel, uint64_t usec);

// b - a.
int64_t KoTimerDiff(int64_t a, int64_t b);
