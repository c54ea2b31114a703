"""The arguments of check_client_updates for a generated build: reads md5sum lines (paths relative
to GAME) on standard input and writes {"output", "settings", "fastest"} to each TARGET, with the
game folder as the program reading that TARGET names it (FOLDER).

    ... | python3 bench/check_arguments.py GAME TARGET FOLDER [TARGET FOLDER ...]
"""
import json
import os
import sys

game, pairs = sys.argv[1], sys.argv[2:]
files = []
for line in sys.stdin:
    digest, path = line.rstrip("\n").split("  ", 1)
    files.append({"download_path": "../output/bench/" + path, "size": os.path.getsize(os.path.join(game, path)),
                  "md5": list(bytes.fromhex(digest)), "name": os.path.basename(path)})
output = {"id": "bench", "build": 1, "dir_name": "bench", "main": True, "title": "bench", "description": "",
          "server_status": True, "files": files, "space": 0, "client_servers": [],
          "startup_args": {"jvm": [], "client": []}, "java_dir": "java", "class_path": [], "main_class": "Main",
          "verify_components": {"dirs": [], "files": []}}
for target, folder in zip(pairs[0::2], pairs[1::2]):
    settings = {"game_dir": folder, "ram": 2048, "debug": False, "network": {"auto_update": False, "range_kb": 0}}
    with open(target, "w") as out:
        json.dump({"output": output, "settings": settings, "fastest": False}, out)
