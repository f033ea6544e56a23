// Asking tmux (Windows): no tmux serves a Windows console.
#include "platform/display_internal.h"

TmuxClient displayAskTmux() { return {false, false, false, false, 0, 0}; }
