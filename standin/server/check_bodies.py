"""Checks a package folder's bodies as the stand-in's verdict does: each reads under command.txt's
charset with Python's own decoder and holds the typed text. Prints one problem a line; exit 1 with
problems, 0 without.

    /usr/bin/python3 standin/server/check_bodies.py FOLDER TEXT
"""

import os
import sys

sys.path[0] = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))

from server import package  # noqa: E402


def main(folder, typed):
    members = []
    for name in os.listdir(folder):
        with open(os.path.join(folder, name), "rb") as member:
            members.append((name, member.read()))
    commands = [content for name, content in members if name == "command.txt"]
    if not commands:
        print("the folder has no command.txt")
        return 1
    problems = package.body_charset_problems(commands[0], members, typed)
    for problem in problems:
        print(problem)
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1], sys.argv[2]))
