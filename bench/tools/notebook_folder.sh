#!/usr/bin/env bash
# Writes a data folder holding a notebook of about MB megabytes of note text
# (notes of some 1.2 KB each) under a signed-in account, for a look at the
# real window or a gui_stretch_run.sh run with the steps in
# notebook_stretch_steps.txt. The notebook is written as older versions wrote
# it, the plain array: the first opening rewrites it encrypted, and the
# openings after it read the encrypted file (48 MB of text come to about
# 64 MB encrypted, the store's bound).
#
# Usage: notebook_folder.sh FOLDER [MB]
set -euo pipefail
folder="$1"
megabytes="${2:-48}"
mkdir -p "$folder"
python3 - "$folder/notepad.json" "$megabytes" <<'PY'
import json, random, sys
path, target = sys.argv[1], int(float(sys.argv[2]) * 1e6)
random.seed(1)
words = "今天下午三点开会讨论项目进度记得带上笔记本电脑和上周的报表另外需要联系客户确认交付时间并整理会议纪要发给所有同事"
notes, size = [], 2
while size < target:
    i = len(notes) + 1
    content = "".join(random.choice(words) for _ in range(380)) + "\n第%d条" % i
    note = {"id": i, "title": "记事%d" % i, "content": content, "created": "2026-01-01 10:00:00"}
    size += len(json.dumps(note, ensure_ascii=False, separators=(",", ":")).encode()) + 1
    notes.append(note)
with open(path, "w", encoding="utf-8") as out:
    json.dump(notes, out, ensure_ascii=False, separators=(",", ":"))
print(len(notes), "notes,", size, "bytes")
PY
# Signed in, with a token the transfers' checks accept, so 上传 and 下载 reach
# their confirmation.
printf '{"account":"tester@example.com","username":"tester"}' >"$folder/cloud_config.json"
printf '{"token":"bench-token","exp":0}' >"$folder/.qx_token"
