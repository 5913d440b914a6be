WorkerScript.onMessage = function(message) {
    WorkerScript.sendMessage(message);
}
