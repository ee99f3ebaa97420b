< protocolscript
// A protocol script whose timer ticks every 10 ms from its start.
Timer.Interval = 10;
Timer.Enabled = true;
function Protocol_OnTimer() { Debug.Print('tick'); }
function Protocol_DoConnection() { return true; }
