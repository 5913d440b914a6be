// Background worker that does all HTTP with the device: a probe cycle of six
// GETs, a report of what the cycle has learnt so far, and the update post.
// Run as WorkerScript { source: "get" }; every instance keeps its own state.

Qt.include("md5");

// What the current probe cycle has learnt. A new cycle first gives up on
// what the one before still waits for (abandonPending), so nothing of an
// older cycle arrives late.
var type = "";
var version = "";
var authorized = false;
var initfail = true;
var update = "";
var mac = "";

// The probes sent and not yet completed.
var pending = [];

WorkerScript.onMessage = function (message) {
    if (message.POST) {
        post("http://" + message.ip + "/etc/update_code", message.pwd, message.code);
    } else if (message.abort) {
        WorkerScript.sendMessage({
            authorized: authorized,
            initfail: initfail,
            mac: mac,
            type: type,
            update: update,
            version: version
        });
    } else {
        abandonPending();
        type = "";
        version = "";
        authorized = false;
        initfail = true;
        update = "";
        mac = "";

        var base = "http://" + message.ip;
        get(base + "/index.html", "", "init");
        get(base + "/var/www/settings.html", message.pwd, "legacy");
        get(base + "/var/www/settings.html", message.pwd, "type");
        get(base + "/var/www/version.html", message.pwd, "version");
        get(base + "/var/www/mac.html", message.pwd, "mac");
        get(base + "/var/www/update.html", message.pwd, "update");
    }
};

function get(uri, pwd, typetest) {
    var request = new XMLHttpRequest();
    if (!request)
        return;
    // The cache-buster keeps two requests for the same page apart.
    request.open("GET", uri + "?id=" + Math.random(), true);
    // Not RFC 7617: the device expects the digest (or, on old firmware, the
    // password itself) right after "Basic ".
    if (typetest === "legacy")
        request.setRequestHeader("Authorization", "Basic " + pwd);
    else
        request.setRequestHeader("Authorization", "Basic " + hex_md5(pwd));
    request.onreadystatechange = requestComplete.bind({ request: request, kind: typetest });
    pending.push(request);
    request.send();
}

// A new cycle gives up on the earlier cycle's probes still unanswered. A
// device that answers within the panel's wait has answered them all by
// then, as no cycle starts sooner after the one before; a device that hung
// would keep their connections, and every later probe to it would wait
// behind them for good. Each one given up completes at once, as a request
// that failed without an answer.
function abandonPending() {
    var earlier = pending;
    pending = [];
    for (var i = 0; i < earlier.length; i++)
        earlier[i].abort();
}

// Bound per request: this.request is the request, this.kind its kind token.
function requestComplete() {
    var request = this.request;
    var kind = this.kind;
    if (request.readyState !== 4)
        return;
    var at = pending.indexOf(request);
    if (at >= 0)
        pending.splice(at, 1);

    // A 200 always wins and a 401 never undoes it, so the outcome does not
    // depend on the order in which the six answers arrive.
    if (request.status === 200) {
        if (kind !== "init") {
            authorized = true;
            // Only old firmware takes the clear password, and all of it is rev A.
            if (kind === "legacy")
                version = "A";
        }
        if (kind === "update")
            update = request.responseText;
        if (kind === "mac")
            mac = request.responseText;
    } else if (request.status === 401) {
        if (!authorized)
            authorized = "Unauthorized";
    }

    // A failed request has no body; identification then simply finds nothing.
    var body = request.responseText;
    if (typeof body !== "string")
        body = "";
    release(request);

    if (kind === "init") {
        if (body.indexOf("Kairo Val Configuration") >= 0
                || body.indexOf("Time Server Configuration") >= 0
                || body.indexOf("Kairoval Configuration") >= 0) {
            initfail = false;
            test(body);
        }
    } else {
        test(body);
    }
}

function post(uri, pwd, code) {
    var request = new XMLHttpRequest();
    if (!request)
        return;
    request.open("POST", uri, true);
    request.setRequestHeader("Authorization", "Basic " + hex_md5(pwd));
    request.onreadystatechange = function () {
        if (request.readyState === 4)
            release(request);
    };
    request.send(code);
}

// A finished request keeps its reply's buffer (some 24 KiB, however short the
// page) until the worker's garbage collector takes the request, and a worker
// that allocates as little as this one runs it seldom: over a day of probes
// the dead replies piled up by megabytes. Aborting a finished request lets
// its buffer go at once; nothing reads a request once it is done.
function release(request) {
    request.abort();
}

// Fills in family and revision from a page, where still unknown.
function test(tst) {
    if (type === "") {
        if (tst.indexOf("DuvOduzur") >= 0)
            type = "DuvOduzur";
        else if (tst.indexOf("Primary NTP Server") >= 0 && tst.indexOf("SSID") <= 0)
            type = "POE";
        else if (tst.indexOf("SSID") >= 0)
            type = "WIFI";
        else if (tst.indexOf("Signal Strength") >= 0)
            type = "KV2600";
    }

    // All three rules run; a later match overwrites an earlier one.
    if (version === "") {
        if (tst.indexOf("TIVA") >= 0)
            version = "B";
        if (tst.indexOf("Firmware Version") >= 0 && tst.indexOf("Firmware Version B") <= 0)
            version = "A";
        if (tst.indexOf("Firmware Version B") >= 0)
            version = "B";
    }
}
