import Burnlight.Test 1.0
import QtQuick 2.0
import QtTest 1.2

Item {
    id: root

    width: 320
    height: 620

    PanelTestCase {
        // Written apart from the panel's code: the key's letters as numbers,
        // paired with the update string read backwards.
        function expectedUpdateCode(updateString) {
            var key = [90, 76, 101, 110, 116, 114, 111, 117];
            var backwards = updateString.split("").reverse();
            return key.map(function(letter, i) {
                return letter ^ (i < backwards.length ? backwards[i].charCodeAt(0) : 0);
            }).join("");
        }

        // A device that is identified, with its MAC read and an image chosen:
        // the button offers the flash. Returns the payload's MD5.
        function readyToFlash(ip, config, fileName, trailer) {
            verify(Fixture.startDevice(ip, 80, config));
            var payloadMd5 = Fixture.writeImage(Fixture.workDir() + "/" + fileName, 4099, trailer);
            testAddress(ip);
            compare(p.readyButton.ip, true);
            compare(p.readyButton.mac, true);
            chooseFile(Fixture.workDir() + "/" + fileName);
            return payloadMd5;
        }

        function init() {
            loadPanel();
        }

        function test_full_flash_data() {
            var rows = [["POE", "B", "A"], ["POE", "A", "B"], ["WIFI", "B", "C"], ["WIFI", "A", "D"], ["KV2600", "B", "E"], ["KV2600", "A", "F"], ["DuvOduzur", "B", "G"]];
            var data = rows.map(function(row, i) {
                return {
                    "tag": "type " + row[2],
                    "ip": Fixture.address(0, 50 + i),
                    "family": row[0],
                    "revision": row[1],
                    "letter": row[2],
                    "file": "clock-" + row[2] + ".bin"
                };
            });
            // A name that only survives when the file URL is decoded properly.
            data.push({
                "tag": "spaces, hash, percent and accents in the name",
                "ip": Fixture.address(0, 57),
                "family": "POE",
                "revision": "B",
                "letter": "A",
                "file": "fw image%20 #1 \u00e9t\u00e9.bin"
            });
            // A flash slow enough to be watched at every step: a second
            // between the program's lines.
            data.push({
                "tag": "type F, watched while it runs",
                "ip": Fixture.address(0, 58),
                "family": "KV2600",
                "revision": "A",
                "letter": "F",
                "file": "clock-F.bin",
                "delay_ms": 1000
            });
            return data;
        }

        function test_full_flash(data) {
            var payloadMd5 = readyToFlash(data.ip, {
                "family": data.family,
                "revision": data.revision,
                "flash": {
                    "progress": [0, 25, 50, 75, 100],
                    "delay_ms": data.delay_ms || 20
                }
            }, data.file, "QRV" + data.letter);
            compare(p.readyButton.file, Fixture.workDir() + "/" + data.file);
            compare(p.readyButton.bin, true);
            verify(/upload-checkmark\.png$/.test(String(p.fileImage.source)));
            compare(p.readyButton.opened, true);
            compare(p.readyButton.labelBack, "Click here to flash file");
            compare(Fixture.fileMd5("flashfile.tmp"), payloadMd5);

            var captions = [];
            var record = function() {
                captions.push(p.readyButton.labelFront);
            };
            p.readyButton.labelFrontChanged.connect(record);
            clickButtonBack();
            if (data.delay_ms) {
                // While the program runs: the card on its front, the bar
                // filled to the percentage the caption names, the device
                // and its MAC still shown.
                [0, 25, 50, 75].forEach(function(percent) {
                    tryCompare(p.readyButton, "labelFront", percent + "%", 5000);
                    tryCompare(p.readyButton.transform[0], "angle", 0, 2000);
                    compare([p.readyButton.noProg, p.readyButton.opened, p.readyButton.complete], [true, false, false]);
                    compare(p.readyButton.progress, percent / 100);
                    compare(String(p.readyButton.frontColor), grey);
                    compare([p.ipAddr.label, p.macAddr.label], [data.ip + " (KV2600 Type A)", defaultMac]);
                });
            }
            tryCompare(p.readyButton, "labelBack", "Complete", 15000);
            p.readyButton.labelFrontChanged.disconnect(record);

            var calls = flashCalls();
            compare(calls.length, 1);
            compare(calls[0].argv, ["-i", data.ip, "-m", defaultMac, "./flashfile.tmp", "--verbose"]);
            compare(Fixture.fileMd5("simdevices/" + data.ip + ".received"), payloadMd5);
            compare(captions, ["0%", "25%", "50%", "75%", "100%"]);
            verify(!Fixture.fileExists("flashfile.tmp"));
            compare(p.readyButton.complete, true);

            tryCompare(p.readyButton, "labelFront", "Insert valid IP", 5000);
            compare(p.readyButton.complete, false);
            compare(p.readyButton.opened, false);
            compare(p.readyButton.noProg, false);
            compare(p.readyButton.progress, 0);
            compare([p.readyButton.ip, p.readyButton.mac, p.readyButton.bin], [false, false, false]);
            compare(p.readyButton.file, "");
            compare(p.readyButton.type, "");
            compare([p.ipAddr.label, p.macAddr.label, p.password.label], ["IP Address", "MAC Address", "Enter Password"]);
            compare([p.ipAddr.text, p.macAddr.text], ["", ""]);
            compare([String(p.ipAddr.frontColor), String(p.macAddr.frontColor), String(p.password.frontColor)], [grey, grey, grey]);
            verify(/upload-dropfile\.gif$/.test(String(p.fileImage.source)));
        }

        function test_update_post_data() {
            return [{
                "tag": "default password",
                "ip": Fixture.address(0, 60),
                "password": "",
                "update": "TS-2026/12-xq"
            }, {
                "tag": "password asked for",
                "ip": Fixture.address(0, 61),
                "password": "s3cret",
                "update": "A"
            }];
        }

        function test_update_post(data) {
            var config = {
                "family": "WIFI",
                "revision": "A",
                "update": data.update
            };
            if (data.password)
                config.password = data.password;

            verify(Fixture.startDevice(data.ip, 80, config));
            Fixture.writeImage(Fixture.workDir() + "/wifi.bin", 777, "QRVD");
            testAddress(data.ip);
            if (data.password) {
                compare(p.ipAddr.label, "Insert Password");
                var replies = makeSpy(p.jScript, "message");
                waitTurnedUp(p.password);
                typeText(data.password);
                keyClick(Qt.Key_Return);
                replies.wait(15000);
            }
            compare(p.readyButton.updateCode, true);
            compare(p.update.updateCode, expectedUpdateCode(data.update));
            chooseFile(Fixture.workDir() + "/wifi.bin");
            clickButtonBack();
            tryCompare(p.readyButton, "labelBack", "Complete", 15000);
            tryVerify(function() {
                return requestsTo(data.ip, "/etc/update_code").length === 1;
            }, 10000);
            var post = requestsTo(data.ip, "/etc/update_code")[0];
            compare(post.method, "POST");
            compare(post.body, expectedUpdateCode(data.update));
            compare(post.headers.Authorization || post.headers.authorization, "Basic " + Fixture.md5Hex(data.password || "quorvane"));
        }

        // A one-letter update string: only the key's first letter is changed.
        function test_update_code_known_value() {
            compare(p.panel.updateCodeFor("A"), "2776101110116114111117");
            compare(p.panel.updateCodeFor("ZLentrou".split("").reverse().join("")), "00000000");
            compare(p.panel.updateCodeFor("0123456789ABCDEFGHIJ"), p.panel.updateCodeFor("CDEFGHIJ"));
        }

        function test_file_for_another_device() {
            readyToFlash(Fixture.address(0, 62), {
                "family": "POE",
                "revision": "B"
            }, "wifi-only.bin", "QRVC");
            tryCompare(p.readyButton, "labelBack", "Invalid file for selected device", 5000);
            compare(String(p.readyButton.backColor), red);
            compare(p.readyButton.bin, false);
            compare(p.readyButton.file, Fixture.workDir() + "/wifi-only.bin");
            verify(/upload-dropfile\.gif$/.test(String(p.fileImage.source)));
            verify(!Fixture.fileExists("flashfile.tmp"));
            tryCompare(p.readyButton, "opened", false, 5000);
            compare(flashCalls().length, 0);
        }

        function test_error_then_good_run() {
            var ip = Fixture.address(0, 63);
            readyToFlash(ip, {
                "family": "KV2600",
                "revision": "B",
                "flash": {
                    "progress": [0, 40],
                    "lines": ["ERROR: verify failed at block 7\r\n"]
                }
            }, "kv.bin", "QRVE");
            var backCaptions = [];
            var record = function() {
                backCaptions.push(p.readyButton.labelBack);
            };
            p.readyButton.labelBackChanged.connect(record);
            clickButtonBack();
            tryCompare(p.readyButton, "labelBack", "Error during flash, try again.", 15000);
            compare(String(p.readyButton.backColor), red);
            compare([p.readyButton.ip, p.readyButton.mac, p.readyButton.bin], [true, true, true]);
            verify(Fixture.fileExists("flashfile.tmp"));
            compare(p.f.waserror, false);
            tryCompare(p.readyButton, "opened", false, 5000);

            // The device takes the next run.
            verify(Fixture.writeText("simdevices/" + ip + ".json", JSON.stringify({
                "mac": defaultMac,
                "arp": null,
                "flash": null
            })));
            chooseFile(Fixture.workDir() + "/kv.bin");
            clickButtonBack();
            tryCompare(p.readyButton, "labelBack", "Complete", 15000);
            p.readyButton.labelBackChanged.disconnect(record);
            compare(backCaptions.filter(function(caption) {
                return caption === "Complete";
            }).length, 1);
        }

        // A run that fails without saying so is still a failed run: never
        // "Complete", and its payload stays for another try.
        function test_silent_failure_data() {
            return [{
                "tag": "crash",
                "ip": Fixture.address(0, 64),
                "flash": {
                    "progress": [0, 30],
                    "crash": true
                }
            }, {
                "tag": "non-zero exit",
                "ip": Fixture.address(0, 65),
                "flash": {
                    "progress": [0, 30, 100],
                    "exit": 2
                }
            }];
        }

        function test_silent_failure(data) {
            readyToFlash(data.ip, {
                "family": "POE",
                "revision": "A",
                "flash": data.flash
            }, "poe.bin", "QRVB");
            var complete = makeSpy(p.readyButton, "completeChanged");
            clickButtonBack();
            tryCompare(p.readyButton, "labelBack", "Error during flash, try again.", 15000);
            compare(complete.count, 0);
            verify(Fixture.fileExists("flashfile.tmp"));
            compare([p.readyButton.ip, p.readyButton.mac, p.readyButton.bin], [true, true, true]);
        }

        function test_flash_program_missing() {
            readyToFlash(Fixture.address(0, 66), {
                "family": "POE",
                "revision": "A"
            }, "poe.bin", "QRVB");
            verify(Fixture.removeFile("eflash.exe"));
            clickButtonBack();
            tryCompare(p.readyButton, "labelBack", "Error during flash, try again.", 15000);
            compare(p.readyButton.complete, false);
            verify(Fixture.fileExists("flashfile.tmp"));
            Fixture.installStandins();
        }

        function test_click_while_complete_starts_nothing() {
            readyToFlash(Fixture.address(0, 67), {
                "family": "DuvOduzur",
                "revision": "B"
            }, "duv.bin", "QRVG");
            clickButtonBack();
            tryCompare(p.readyButton, "labelBack", "Complete", 15000);
            clickButtonBack();
            compare(flashCalls().length, 1);
            tryCompare(p.readyButton, "labelFront", "Insert valid IP", 5000);
            compare(flashCalls().length, 1);
        }

        function test_file_url_data() {
            return [{
                "tag": "plain",
                "url": "file:///tmp/fw.bin",
                "file": "/tmp/fw.bin"
            }, {
                "tag": "escapes decoded",
                "url": "file:///tmp/my%20fw%231%25.bin",
                "file": "/tmp/my fw#1%.bin"
            }, {
                "tag": "non-ASCII",
                "url": "file:///tmp/t%C3%A9st.bin",
                "file": "/tmp/t\u00e9st.bin"
            }, {
                "tag": "several URLs, first taken",
                "url": "file:///tmp/a.bin\r\nfile:///tmp/b.bin\r\n",
                "file": "/tmp/a.bin"
            }, {
                "tag": ".bin inside the name",
                "url": "file:///tmp/clock.bin.bak",
                "file": "/tmp/clock.bin.bak"
            }, {
                "tag": "upper-case extension refused",
                "url": "file:///tmp/clock.BIN",
                "file": ""
            }, {
                "tag": "a line end before the URL",
                "url": "\r\nfile:///tmp/a.bin",
                "file": "/tmp/a.bin"
            }, {
                // Text that is not a file URL loses its first 8 characters
                // all the same; ".bin" may then open what is left.
                "tag": "not a file URL, \".bin\" right after the cut",
                "url": "/srv/fw/.bin",
                "file": ".bin"
            }];
        }

        function test_file_url(data) {
            p.panel.fileChosen(data.url);
            compare(p.readyButton.file, data.file);
        }

        // What the platform hands over in a drop: the first of its URLs
        // when it carries any, else its text.
        function test_drop_data() {
            var a = Fixture.workDir() + "/a.bin";
            var b = Fixture.workDir() + "/b.bin";
            return [{
                "tag": "one URL",
                "formats": {
                    "text/uri-list": Fixture.fileUrl(a) + "\r\n"
                },
                "file": a
            }, {
                "tag": "two URLs and a text",
                "formats": {
                    "text/uri-list": Fixture.fileUrl(a) + "\r\n" + Fixture.fileUrl(b) + "\r\n",
                    "text/plain": Fixture.fileUrl(b)
                },
                "file": a
            }, {
                "tag": "text only",
                "formats": {
                    "text/plain": Fixture.fileUrl(b)
                },
                "file": b
            }, {
                "tag": "an empty URL list beside a text",
                "formats": {
                    "text/uri-list": "\r\n",
                    "text/plain": Fixture.fileUrl(b)
                },
                "file": b
            }];
        }

        function test_drop(data) {
            var invalid = makeSpy(p.f, "fileInvalid");
            verify(Fixture.dropOn(p.fileImage, data.formats));
            compare(p.readyButton.file, data.file);
            // No device is known yet, so the file is checked and refused.
            compare(invalid.count, 1);
        }

        // A file chosen before any device is known is checked against the
        // empty type and refused; a later non-image keeps the recorded file.
        function test_file_choice_keeps_last_image() {
            var path = Fixture.workDir() + "/early.bin";
            Fixture.writeImage(path, 10, "QRVA");
            chooseFile(path);
            compare(p.readyButton.file, path);
            compare(p.readyButton.bin, false);
            tryCompare(p.readyButton, "labelBack", "Invalid file for selected device", 5000);
            chooseFile(Fixture.workDir() + "/notes.txt");
            compare(p.readyButton.file, path);
        }

        // The button offers the flash only for the device being tested: a
        // file that suits the previous one, chosen while a new address is
        // tested, waits for the new device's answer.
        function test_file_chosen_while_new_address_tested() {
            var first = Fixture.address(0, 68);
            var second = Fixture.address(0, 69);
            verify(Fixture.startDevice(first, 80, {
                "family": "POE",
                "revision": "A"
            }));
            verify(Fixture.startDevice(second, 80, {
                "family": "POE",
                "revision": "A"
            }));
            var path = Fixture.workDir() + "/poe.bin";
            Fixture.writeImage(path, 100, "QRVB");
            testAddress(first);
            compare([p.readyButton.ip, p.readyButton.mac, p.readyButton.type], [true, true, "B"]);

            var replies = makeSpy(p.jScript, "message");
            replaceText(p.ipAddr, second);
            compare(p.ipAddr.label, "Testing IP Address");
            compare([p.readyButton.ip, p.readyButton.mac], [false, true]);
            chooseFile(path);
            compare(replies.count, 0, "the new address was answered before the file was chosen");
            compare(p.readyButton.bin, true);
            compare(p.readyButton.opened, false);
            compare(p.readyButton.labelFront, "Drag and drop valid file");
            p.readyButton.buttonClicked();
            compare(flashCalls().length, 0);

            replies.wait(15000);
            compare(p.readyButton.ip, true);
            compare(p.readyButton.opened, true);
            compare([p.readyButton.labelBack, String(p.readyButton.backColor)], ["Click here to flash file", green]);
        }

        name: "PanelFlash"
    }
}
