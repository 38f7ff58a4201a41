#pragma once

#include <QStringList>
#include <functional>

// The program killed in the middle of a change, played by child processes: each runs change and ends at its n-th
// write to a file of the database engine, for a growing n (each of the first writes, then steps that grow), until one
// runs to its end. Before each child the files are put back as they were when the call began (a journal left beside
// them goes); after it, check(kill_at, finished) looks at them. At the end the files are put back once more. Returns
// how many children were ended part-way; a child whose change failed, or that never finishes, fails the test.
int Kill_at_growing_writes(const QStringList& files, const std::function<void()>& change,
                           const std::function<void(int kill_at, bool finished)>& check, int most_writes = 1000);
