// Taking times. Whatever goes wrong throws: the time of a failed run means nothing.
#pragma once

#include <functional>
#include <string>
#include <vector>

namespace karvelon::bench {

double Seconds_For(const std::function<void()>& work);
double Median(std::vector<double> values);

// One side of a comparison. It makes its own preparations, and gives the seconds that count.
using Trial = std::function<double()>;

struct Medians {
  double ours;
  double theirs;
};

// The sides take turns, so that a change in the machine's load meets both.
Medians Side_By_Side(int rounds, const Trial& ours, const Trial& theirs);

// Runs a program to its end in the current directory, with its console lines going to a file.
void Run(std::vector<std::string> command, int expected_status = 0);

// Runs a program likewise, and gives the most memory that it had resident.
double Peak_Mib(std::vector<std::string> command, int expected_status);

// Waits until nothing in the current directory's file system is still on its way to the disk.
void Settle_Disk();

}  // namespace karvelon::bench
