// Test and debugging aids of the sound subsystem, driven by the environment:
//   VELNOR_SOUND_CAPTURE=FILE  the whole run's mixed output, written as a WAV
//   VELNOR_SOUND_STREAMS=1     at the end, one line per stream still in the
//                              table on standard error:
//                              "stream <file> loop=<file> volume=<v> repeat=<0|-1> status=<s>"
#pragma once

namespace snd {

void StartReportFromEnvironment();  // call after the sound subsystem started
void FinishReport();                // call before it shuts down

}  // namespace snd
