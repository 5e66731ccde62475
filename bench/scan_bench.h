#pragma once
// The record lookup over a large file that holds no record, against a loop
// that only reads the same file in the lookup's 4096-byte pieces.

namespace tamrivo::bench {

struct ScanBenchResult {
  double mebibytes;
  double lookupMBps;
  double readMBps;
};

ScanBenchResult benchScan(int rounds);

}  // namespace tamrivo::bench
