"""Checks that a file (the second argument) is JSON Lines as marbek-cli --json writes them.

Every line must be one JSON object with a "type" of those the man page
lists; the last must be a "result" whose "exit" is the first argument (the
exit status the process ended with), "ok" true exactly when that is 0, and a
"message" when it is not. Progress objects of one box come at most ten a
second (the last frame's excepted). On success each object is printed back
with sorted keys, one a line; otherwise the fault goes to stderr, exit 1.
"""
import json
import sys

TYPES = {"line", "warning", "progress", "port", "range", "section", "checksum", "result"}


def fail(why):
    sys.stderr.write("json-lines: " + why + "\n")
    sys.exit(1)


def check_progress(objects):
    last_seen = {}
    for obj in objects:
        if obj["type"] != "progress":
            continue
        box = (obj.get("port"), obj.get("lane"))
        for key in ("bytes", "total", "seconds"):
            if not isinstance(obj.get(key), (int, float)):
                fail("progress without a number " + key + ": " + json.dumps(obj))
        if obj["bytes"] == 0:  # the frames of a send begin; "seconds" counts from here
            last_seen.pop(box, None)
        if obj["bytes"] < obj["total"] and box in last_seen:
            if obj["seconds"] - last_seen[box] < 0.099:
                fail("progress more often than ten a second: " + json.dumps(obj))
        last_seen[box] = obj["seconds"]


def main():
    expected_exit = int(sys.argv[1])
    with open(sys.argv[2], "rb") as output:
        data = output.read()
    if not data.endswith(b"\n"):
        fail("the output does not end with a line end")
    objects = []
    for number, raw in enumerate(data.split(b"\n")[:-1], 1):
        try:
            obj = json.loads(raw.decode("utf-8"))
        except (UnicodeDecodeError, ValueError) as error:
            fail("line %d is no JSON: %s: %r" % (number, error, raw))
        if not isinstance(obj, dict) or obj.get("type") not in TYPES:
            fail("line %d is no object of a known type: %r" % (number, raw))
        objects.append(obj)
    if not objects or objects[-1]["type"] != "result":
        fail("the last line is no result")
    for obj in objects:
        if obj["type"] == "result":
            if not isinstance(obj.get("ok"), bool) or not isinstance(obj.get("command"), str):
                fail("a result without ok or command: " + json.dumps(obj))
            if not isinstance(obj.get("exit"), int) or obj["ok"] != (obj["exit"] == 0):
                fail("a result whose ok and exit disagree: " + json.dumps(obj))
            if not obj["ok"] and not isinstance(obj.get("message"), str):
                fail("a failed result without a message: " + json.dumps(obj))
        if obj["type"] in ("line", "warning") and not isinstance(obj.get("text"), str):
            fail("a line without text: " + json.dumps(obj))
    if objects[-1]["exit"] != expected_exit:
        fail("the last result says exit %d, the process ended with %d"
             % (objects[-1]["exit"], expected_exit))
    check_progress(objects)
    for obj in objects:
        print(json.dumps(obj, sort_keys=True))


main()
