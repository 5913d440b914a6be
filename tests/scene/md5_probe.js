// Loads the embedded digest document the same way the request worker does
// (Qt.include inside a worker; it cannot be imported into a QML document as
// it has no ".js" name) and answers batches of calls on it.
//
// Message: { calls: [[name, [args...]], ...], settings: {hexcase, b64pad} }
// Reply:   { results: [{ value } or { error }, ...] }
// A name that is not a function answers the global's current value.

Qt.include("qrc:/content/md5");

WorkerScript.onMessage = function (message) {
    var saved = { hexcase: hexcase, b64pad: b64pad };
    var settings = message.settings || {};
    if (settings.hexcase !== undefined)
        hexcase = settings.hexcase;
    if (settings.b64pad !== undefined)
        b64pad = settings.b64pad;

    var results = [];
    for (var i = 0; i < message.calls.length; i++) {
        var name = message.calls[i][0];
        var args = message.calls[i][1] || [];
        try {
            var target = eval(name);
            results.push({ value: typeof target === "function" ? target.apply(null, args) : target });
        } catch (e) {
            results.push({ error: name + ": " + e });
        }
    }

    hexcase = saved.hexcase;
    b64pad = saved.b64pad;
    WorkerScript.sendMessage({ results: results });
};
