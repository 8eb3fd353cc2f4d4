#!/usr/bin/env python3
"""The layering check over small trees: each case a few files and whether the
check must pass them."""
import contextlib
import io
import os
import sys
import tempfile
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import check_layering  # noqa: E402

CASES = [
    # (name, {path: included}, passes)
    ("engine down", {"engine/render/Texture2D.cpp": "engine/base/Log.h"}, True),
    ("engine up: render to scene", {"engine/render/Texture2D.cpp": "engine/scene/Director.h"}, False),
    ("engine up: base to render", {"engine/base/Ref.cpp": "engine/render/GLView.h"}, False),
    ("engine up: spine to script", {"engine/spine/Skeleton.cpp": "engine/script/LuaStack.h"}, False),
    ("same folder", {"engine/scene/Node.cpp": "engine/scene/Director.h"}, True),
    ("src down to engine", {"src/ui/Bar.cpp": "engine/scene/Node.h"}, True),
    ("engine up to src", {"engine/scene/Node.cpp": "src/util/StringTool.h"}, False),
    ("src up: util to app", {"src/util/StringTool.cpp": "src/app/GameApp.h"}, False),
    ("engine beside: render to audio", {"engine/render/Texture2D.cpp": "engine/audio/AudioEngine.h"}, False),
    ("src beside: ai to net", {"src/ai/AISystem.cpp": "src/net/NetHttpRequest.h"}, False),
]


class LayeringCheckTest(unittest.TestCase):
    def run_check(self, files):
        with tempfile.TemporaryDirectory() as root:
            for path, included in files.items():
                os.makedirs(os.path.join(root, os.path.dirname(path)), exist_ok=True)
                with open(os.path.join(root, path), "w") as f:
                    f.write('#include <vector>\n#include "%s"\n' % included)
            out = io.StringIO()
            with contextlib.redirect_stdout(out):
                status = check_layering.main(root)
            return status, out.getvalue()

    def test_cases(self):
        for name, files, passes in CASES:
            with self.subTest(name):
                status, out = self.run_check(files)
                self.assertEqual(status == 0, passes, out)
                if not passes:
                    path, included = next(iter(files.items()))
                    self.assertIn("%s includes %s, a " % (path, included), out)

    def test_unranked_engine_folder_is_refused(self):
        with self.assertRaises(SystemExit) as raised:
            self.run_check({"engine/physics/World.cpp": "engine/base/Log.h"})
        self.assertIn("engine/physics", str(raised.exception))


if __name__ == "__main__":
    unittest.main()
