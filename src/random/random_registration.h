#pragma once

// Makes these the windows that open for random maps and random items.
void Register_random_windows();
