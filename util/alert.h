#pragma once
// Five tones on the local machine; returns when they have played.
void AlertTune();
