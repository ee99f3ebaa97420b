#pragma once

namespace log4cplus {
class Logger;
}

// The loggers of the wireless-probe dialog: "WandDialog" for errors, and the
// two that carry the configuration dumps into their files.
extern log4cplus::Logger g_WandDialogLogger;
extern log4cplus::Logger g_ProbeConfigLogger;   // "WandDialog.ProbeConfig"
extern log4cplus::Logger g_DongleConfigLogger;  // "WandDialog.DongleConfig"
