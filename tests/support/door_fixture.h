#pragma once
// A test fixture for door logic: fresh records with their defaults, a blank
// console, a recording line installed as the caller's line, and a test clock
// at noon that tests can move.
#include <gtest/gtest.h>

#include <string>

#include "platform/clock.h"
#include "support/recording_comm.h"

class DoorTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  // Move the session clock to h:m:s.
  void SetClock(int hour, int minute, int second);

  RecordingComm line;
};

// For death tests: an exit procedure that prints everything the recording
// line received to standard error, so the parent can match it, followed by
// the door's clock: "SENT[...] CLOCK[12:00:04.00]".
void DumpSentAtExit(RecordingComm* line);
// The door's clock as " CLOCK[hh:mm:ss.hh]", for what a death test prints.
std::string ClockText();
