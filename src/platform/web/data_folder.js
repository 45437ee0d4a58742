// The data folder in the browser: /persistent is kept in the browser's
// storage (IDBFS). It is loaded before the game starts and written back
// after every save; a save made while a write-back runs goes out in the next
// one, so two never overlap.
Module['preRun'] = Module['preRun'] || [];
Module['preRun'].push(function () {
  FS.mkdir('/persistent');
  FS.mount(IDBFS, {}, '/persistent');
  addRunDependency('velmora-data');
  FS.syncfs(true, function (err) {
    if (err) console.error('velmora: cannot read the saved data: ' + err);
    removeRunDependency('velmora-data');
  });
});

Module['velmoraSyncs'] = 0;
(function () {
  var running = false;
  var again = false;
  Module['velmoraSyncData'] = function () {
    if (running) {
      again = true;
      return;
    }
    running = true;
    FS.syncfs(false, function (err) {
      running = false;
      if (err) console.error('velmora: cannot keep the saved data: ' + err);
      else Module['velmoraSyncs']++;
      if (again) {
        again = false;
        Module['velmoraSyncData']();
      }
    });
  };
})();
