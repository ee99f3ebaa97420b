// An older script (no meta line): it runs in the version-2 engine, which
// calls its "Scripter_On" functions.
function Scripter_OnPostConnection() { Debug.Print('call PostConnection'); }
function Scripter_OnCNCFastMove(x, y, z) { Debug.Print('call FastMove ' + [x, y, z].join(' ')); return 3; }
function Scripter_OnCNCMeasureMove(x, y, z, i, j, k) { Debug.Print('call MeasureMove ' + [x, y, z, i, j, k].join(' ')); }
Debug.Print('started');
