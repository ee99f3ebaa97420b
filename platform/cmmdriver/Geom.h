#pragma once

// The host's geometry library: its one entry that drivers call at load.
void InitGeomDLL();
// How often InitGeomDLL ran in this process (for tests).
int geomInitCountForTesting();
