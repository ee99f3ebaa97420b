< PrOtOcOlScRiPt version = 3
// Every framework entry of a protocol script. Each call is written to the
// debugger output as "call <function>(<type> <value>, ...)", its arguments
// in the order the script sees them. Moves answer after their X: 1 the text
// "1", 3 the number 3, 5 a text that is no number, 7 an error; else nothing.
function describe(a) {
  if (a instanceof Array) {
    var parts = [];
    for (var i = 0; i < a.length; i++) parts.push(describe(a[i]));
    return 'array[' + parts.join(' ') + ']';
  }
  if (a !== null && typeof a === 'object' && 'value' in a) return 'ref ' + describe(a.value);
  if (typeof a === 'object') return a === null ? 'null' : 'object';
  return typeof a + ' ' + a;
}
function log(name, args) {
  var parts = [];
  for (var i = 0; i < args.length; i++) parts.push(describe(args[i]));
  Debug.Print('call ' + name + '(' + parts.join(', ') + ')');
}
function answerFor(x) {
  if (x == 1) return '1';
  if (x == 3) return 3;
  if (x == 5) return 'far';
  if (x == 7) throw new Error('the machine refuses');
}
function Protocol_OnStartTransaction() { log('OnStartTransaction', arguments); }
function Protocol_OnStopTransaction() { log('OnStopTransaction', arguments); }
function Protocol_UpdateCurrentPosition() { log('UpdateCurrentPosition', arguments); }
function Protocol_DoConnection() { log('DoConnection', arguments); return 1; }
function Protocol_DoDisconnection() { log('DoDisconnection', arguments); }
function Protocol_Home() { log('Home', arguments); }
function Protocol_RapidMoveTo(x, y, z) { log('RapidMoveTo', arguments); return answerFor(x); }
function Protocol_MeasureTo(x, y, z, i, j, k) { log('MeasureTo', arguments); return answerFor(x); }
function Protocol_SafeMoveTo(x, y, z) { log('SafeMoveTo', arguments); return answerFor(x); }
function Protocol_TouchPoint(x, y, z) { log('TouchPoint', arguments); return answerFor(x); }
function Protocol_MultiMoveTo(points) { log('MultiMoveTo', arguments); }
function Protocol_CancelCurrentCNCAction() { log('CancelCurrentCNCAction', arguments); }
function Protocol_ErrorMapProbeOffsetChanged(x, y, z) { log('ErrorMapProbeOffsetChanged', arguments); }
function Protocol_CNCControllingLockChanged(locked) { log('CNCControllingLockChanged', arguments); }
function Protocol_ManualModeChanged(manual) { log('ManualModeChanged', arguments); }
function Protocol_OnCMMParameterChanged(parameter) { log('OnCMMParameterChanged', arguments); }
function Protocol_OnCMMParameterChangeRequested(parameter, value, answer) {
  log('OnCMMParameterChangeRequested', arguments);
  answer.value = value != 13;
}
function Protocol_GetProbeHeadAnglesAreTrusted(trust) { log('GetProbeHeadAnglesAreTrusted', arguments); return true; }
function Protocol_ShowParametersDialog(window) { log('ShowParametersDialog', arguments); return false; }
Debug.Print('started');
